#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <iosfwd>
#include <variant>
#include <vector>

namespace pellory {

/** One parsed invocation of a command. */
struct CommandInvocation {
    QString command;
    QStringList arguments;          ///< positional arguments, in order
    QMap<QString, QString> options; ///< "--json" -> "", "--behavior" -> "full"

    bool has(const QString& option) const { return options.contains(option); }
    QString value(const QString& option) const { return options.value(option); }
};

/** Where a command writes: results to `out`, errors and notes to `err`. */
struct CommandOutput {
    std::ostream& out;
    std::ostream& err;
};

/** A command: its syntax, which the parser enforces, and what it does. */
struct CommandSpec {
    QString name;
    QString syntax;  ///< shown after the name in the usage text, e.g. "[--json]"
    QString summary; ///< one line for the usage text
    int minArguments = 0;
    int maxArguments = 0;
    QStringList flags;                       ///< options without a value, e.g. "--json"
    QMap<QString, QStringList> valueOptions; ///< options with a value and the values allowed (empty: any)
    std::function<int(const CommandInvocation&, CommandOutput&)> run;
};

/**
 * Parses `pellory COMMAND [OPTIONS] [ARGUMENTS]` and runs the command.
 * Options may come before or after arguments ("--name value" or
 * "--name=value"); "--" ends the options. Exit status: the command's own, or
 * 0 for --help and --version, 2 with the usage text on `err` for an unknown
 * command or arguments the command does not accept.
 */
class CommandLine {
public:
    static constexpr int success = 0;
    static constexpr int failure = 1;
    static constexpr int usageError = 2;

    explicit CommandLine(QString programName = QStringLiteral("pellory"), QString version = {});

    void addCommand(CommandSpec command);
    /** `arguments` without the program name. */
    int run(const QStringList& arguments, std::ostream& out, std::ostream& err) const;
    /** The invocation, or the reason the arguments do not fit a command. */
    std::variant<CommandInvocation, QString> parse(const QStringList& arguments) const;
    QString usage() const;

private:
    const CommandSpec* find(const QString& name) const;

    QString m_programName;
    QString m_version;
    std::vector<CommandSpec> m_commands;
};

} // namespace pellory
