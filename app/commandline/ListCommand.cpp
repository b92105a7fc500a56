/*
 * Builds the command that prints the store's workspaces, either as numbered text lines or as
 * encoded JSON. The spec's lambda owns the access function, so the store is first asked for when
 * the command runs, not when it is registered.
 */
#include "app/commandline/ListCommand.h"

#include "app/commandline/TerminalText.h"
#include "model/WorkspaceJson.h"

#include <ostream>

namespace pellory {

namespace {

// Only a count of exactly 1 takes the singular: 0 gives "0 apps", 1 gives "1 app".
QString plural(qsizetype count, const QString& noun) {
    return QStringLiteral("%1 %2%3").arg(count).arg(noun, count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

CommandSpec listCommand(StoreAccess access) {
    CommandSpec command;
    command.name = QStringLiteral("list");
    command.syntax = QStringLiteral("[--json]");
    command.summary =
        QStringLiteral("List the saved workspaces in order, or print them as stored with --json.");
    command.flags = {QStringLiteral("--json")};
    command.run = [access = std::move(access)](const CommandInvocation& invocation, CommandOutput& output) {
        WorkspaceStore* store = access(output.err);
        if (!store)
            return CommandLine::failure;
        if (invocation.has(QStringLiteral("--json"))) {
            // Written as raw bytes with their length and no added newline, so the output stays
            // byte for byte what the encoder returned.
            const QByteArray bytes = WorkspaceJson::encodeStates(store->states());
            output.out.write(bytes.constData(), bytes.size());
            return CommandLine::success;
        }
        // Counts from 1 to match findWorkspace, where position 1 means index 0.
        int position = 1;
        for (const WorkspaceState& state : store->states()) {
            const QString line =
                QStringLiteral("%1. %2 — %3, %4\n")
                    .arg(position++)
                    .arg(terminalSafe(state.name), plural(state.appCount(), QStringLiteral("app")),
                         plural(static_cast<qsizetype>(state.windows.size()), QStringLiteral("window")));
            output.out << line.toStdString();
        }
        return CommandLine::success;
    };
    return command;
}

} // namespace pellory
