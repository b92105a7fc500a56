/*
 * Turns an argument list into one call of a registered command. run() deals with empty input, help
 * and a lone --version first, then parse() checks the rest against the matching CommandSpec and
 * gives back either an invocation or a message. Only a parsed invocation reaches the command's own
 * function, whose return value becomes the exit status. Commands have to be added before run(),
 * since lookup, checking and the usage text all read the same list.
 */
#include "app/commandline/CommandLine.h"

#include <ostream>

namespace pellory {

namespace {

std::ostream& operator<<(std::ostream& stream, const QString& text) {
    return stream << text.toStdString();
}

bool isHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

} // namespace

CommandLine::CommandLine(QString programName, QString version)
    : m_programName(std::move(programName)), m_version(std::move(version)) {}

void CommandLine::addCommand(CommandSpec command) {
    m_commands.push_back(std::move(command));
}

// Among commands of the same name the first added wins. The pointer leads into m_commands, so a
// later addCommand() may invalidate it.
const CommandSpec* CommandLine::find(const QString& name) const {
    for (const CommandSpec& command : m_commands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QString CommandLine::usage() const {
    QString text = QStringLiteral("Usage: %1 [COMMAND]\n\n").arg(m_programName);
    text +=
        QStringLiteral("Without a command, %1 starts in the system tray.\n\nCommands:\n").arg(m_programName);
    for (const CommandSpec& command : m_commands) {
        const QString line = (command.name + QLatin1Char(' ') + command.syntax).trimmed();
        text += QStringLiteral("  %1\n      %2\n").arg(line, command.summary);
    }
    text += QStringLiteral("  --help\n      Show this text.\n  --version\n      Show the version.\n");
    return text;
}

std::variant<CommandInvocation, QString> CommandLine::parse(const QStringList& arguments) const {
    if (arguments.isEmpty())
        return QStringLiteral("no command given");
    const CommandSpec* command = find(arguments.front());
    if (!command)
        return QStringLiteral("unknown command \"%1\"").arg(arguments.front());

    CommandInvocation invocation{command->name, {}, {}};
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as a positional argument, but "-5" is taken for an option unless "--"
        // came before it.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            invocation.arguments.push_back(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Splits at the first '=' only: "--behavior=full" gives "--behavior" and "full", while
        // "--name=a=b" keeps "a=b" as its value.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        if (command->flags.contains(name)) {
            if (equals >= 0)
                return QStringLiteral("%1 takes no value").arg(name);
            // The stored value is empty, so has() tells whether a flag was given; value() cannot.
            invocation.options.insert(name, QString());
            continue;
        }
        const auto valueOption = command->valueOptions.constFind(name);
        if (valueOption == command->valueOptions.constEnd())
            return QStringLiteral("%1 does not accept %2").arg(command->name, name);
        QString value;
        if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument whatever it looks like, even "--" or another option, and
            // moves i past it so that it isn't parsed again.
            value = arguments.at(++i);
        } else {
            return QStringLiteral("%1 needs a value").arg(name);
        }
        if (!valueOption->isEmpty() && !valueOption->contains(value))
            return QStringLiteral("%1 must be one of: %2").arg(name, valueOption->join(QStringLiteral(", ")));
        // A repeated option replaces its earlier value, so the last one counts.
        invocation.options.insert(name, value);
    }
    const auto count = invocation.arguments.size();
    if (count < command->minArguments || count > command->maxArguments)
        return QStringLiteral("wrong number of arguments for %1").arg(command->name);
    return invocation;
}

int CommandLine::run(const QStringList& arguments, std::ostream& out, std::ostream& err) const {
    CommandOutput output{out, err};
    if (arguments.isEmpty()) {
        err << usage();
        return usageError;
    }
    // Help wins wherever it appears before "--", so a half-typed command still gets it.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        // This runs before parsing, so "-h" brings up help even where it stands as an option's
        // value.
        if (isHelp(argument)) {
            out << usage();
            return success;
        }
    }
    if (arguments.size() == 1 && arguments.front() == QLatin1String("--version")) {
        out << m_programName << ' ' << m_version << '\n';
        return success;
    }
    const auto parsed = parse(arguments);
    if (const QString* problem = std::get_if<QString>(&parsed)) {
        err << m_programName << ": " << *problem << "\n\n" << usage();
        return usageError;
    }
    const CommandInvocation& invocation = std::get<CommandInvocation>(parsed);
    // find() cannot return null here: parse() copied the name from a command it had found in the
    // same list.
    return find(invocation.command)->run(invocation, output);
}

} // namespace pellory
