/*
 * Builds the specs that capture, restore and delete workspaces or show the displays, and registers
 * them together with the list command. Each spec's lambda gets its store or screens through the
 * captured access function when it runs, and a null result ends it with the failure status.
 * Restore and delete share the lookup by name or position; capture and delete share the report of
 * a failed save. The calls that change the store hand back no result that is used here: the
 * outcome is read from the store afterwards, so those queries must follow the call they judge.
 */
#include "app/commandline/StoreCommands.h"

#include "app/commandline/ListCommand.h"
#include "app/commandline/TerminalText.h"
#include "displays/DisplaySignatureReader.h"
#include "model/WorkspaceJson.h"
#include "model/WorkspaceName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <ostream>

namespace pellory {

namespace {

// Writes a QString to a standard stream as UTF-8, which is what toStdString yields. Control
// characters pass through unchanged; replacing them is left to terminalSafe at the call.
std::ostream& operator<<(std::ostream& stream, const QString& text) {
    return stream << text.toStdString();
}

// The defaults of the panel's capture.
const QString captureIcon = QStringLiteral("rectangle.3.group");
const QString captureAccent = QStringLiteral("#5B8CFF");

// An empty value selects the full restore just as "full" does. A word outside the three gives
// nullopt, and the caller picks the fallback.
std::optional<RestoreBehavior> behaviorFromOption(const QString& value) {
    if (value.isEmpty() || value == QLatin1String("full"))
        return RestoreBehavior::full;
    if (value == QLatin1String("layout"))
        return RestoreBehavior::layoutOnly;
    if (value == QLatin1String("launch"))
        return RestoreBehavior::launchOnly;
    return std::nullopt;
}

/** The workspace named by the command's argument, or nullopt after telling why on stderr. */
std::optional<WorkspaceState> workspaceArgument(const WorkspaceStore& store, const QString& argument,
                                                CommandOutput& output) {
    const std::optional<std::size_t> index = findWorkspace(store.states(), argument);
    if (!index) {
        output.err << QStringLiteral("pellory: no workspace is named or numbered \"%1\"\n")
                          .arg(terminalSafe(argument));
        return std::nullopt;
    }
    // Returned by value, so the caller's state does not depend on the store's list staying as it
    // is. The delete command relies on this when it prints the name afterwards.
    return store.states()[*index];
}

QString describe(const DisplayDescriptor& display, int position) {
    // Up to 10 significant digits without trailing zeros: 1920.0 prints as "1920" and 1.25 as
    // "1.25".
    const auto number = [](double value) { return QString::number(value, 'g', 10); };
    // The primary mark brings its own comma, so the text closes up without it: "at 0,0, primary,
    // scale 2" against "at 1920,0, scale 2".
    return QStringLiteral("%1. %2 — %3x%4 at %5,%6%7, scale %8, id %9\n")
        .arg(position)
        .arg(display.name, number(display.width), number(display.height), number(display.originX),
             number(display.originY), display.isPrimary ? QStringLiteral(", primary") : QString(),
             number(display.scaleFactor))
        .arg(display.id);
}

/** The signature exactly as states.json holds it inside a workspace. */
QByteArray signatureJson(const DisplaySignature& signature) {
    // The encoder takes whole workspaces, so the signature travels inside an otherwise default one
    // and is then cut out of the parsed result. That way the saved format is defined in one place
    // and this output follows it.
    WorkspaceState carrier;
    carrier.displaySignature = signature;
    const QJsonDocument saved = QJsonDocument::fromJson(WorkspaceJson::encodeStates({carrier}));
    // Each step of this chain yields an undefined value or an empty object when something is
    // absent, so a lacking key would print an empty object rather than stop the command.
    const QJsonObject object =
        saved.array().at(0).toObject().value(QStringLiteral("displaySignature")).toObject();
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

/** The store's error, then the path and the system's reason, for a save that failed. */
void reportSaveFailure(const WorkspaceStore& store, CommandOutput& output) {
    // Without a recorded error the general sentence stands in, so the first line is printed either
    // way.
    output.err << terminalSafe(
                      store.captureError().value_or(QStringLiteral("Could not save workspace states.")))
               << '\n';
    if (!store.lastSaveFailure().isEmpty())
        output.err << terminalSafe(store.lastSaveFailure()) << '\n';
}

} // namespace

std::optional<std::size_t> findWorkspace(const std::vector<WorkspaceState>& states, const QString& argument) {
    // The whole list is searched by name before the argument is tried as a number, so a workspace
    // named "2" is found ahead of the one at position 2.
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name.compare(argument, Qt::CaseInsensitive) == 0)
            return i;
    }
    bool isNumber = false;
    const qlonglong position = argument.toLongLong(&isNumber);
    // toLongLong would accept "+2", so a leading plus is refused separately. Testing for at least
    // 1 before the cast keeps a negative number from turning into a huge unsigned one. With three
    // workspaces "3" gives index 2, while "0" and "4" give nullopt.
    if (isNumber && !argument.startsWith(QLatin1Char('+')) && position >= 1 &&
        static_cast<qulonglong>(position) <= states.size())
        return static_cast<std::size_t>(position - 1);
    return std::nullopt;
}

CommandSpec captureCommand(StoreAccess access) {
    CommandSpec command;
    command.name = QStringLiteral("capture");
    command.syntax = QStringLiteral("NAME");
    command.summary =
        QStringLiteral("Capture the windows on screen as workspace NAME (updating one of that name).");
    command.minArguments = 1;
    command.maxArguments = 1;
    command.run = [access = std::move(access)](const CommandInvocation& invocation, CommandOutput& output) {
        // Trimming comes first, so a name of blanks counts as empty and blanks at either end do
        // not use up the length limit. Taking front() relies on the minimum of one argument set
        // above.
        const QString name = invocation.arguments.front().trimmed();
        if (name.isEmpty()) {
            output.err << QStringLiteral("pellory: a workspace needs a name\n");
            return CommandLine::usageError;
        }
        if (name.size() > maxWorkspaceNameLength) {
            output.err << QStringLiteral("pellory: workspace names are limited to %1 characters\n")
                              .arg(maxWorkspaceNameLength);
            return CommandLine::usageError;
        }
        // The store is asked for only after the name has passed, so a bad name ends with the usage
        // status without reaching it.
        WorkspaceStore* store = access(output.err);
        if (!store)
            return CommandLine::failure;
        store->captureState(name, captureIcon, captureAccent, QString());
        // A failed capture is recognised by its status text, so this literal has to match the
        // store's wording exactly. If they differed, a failed capture would go on to the save
        // check below.
        if (store->statusMessage() == QLatin1String("Capture failed.")) {
            output.err << store->statusMessage() << ' '
                       << terminalSafe(store->captureError().value_or(QString())) << '\n';
            return CommandLine::failure;
        }
        // The status already says "Saved": a list that did not reach the disk
        // must not be announced as saved.
        if (!store->lastSaveSucceeded()) {
            reportSaveFailure(*store, output);
            return CommandLine::failure;
        }
        // Only the status text goes to stdout. Notices go to stderr and leave the exit status at
        // success, so a script can read the two apart.
        output.out << terminalSafe(store->statusMessage()) << '\n';
        // Saved all the same: the notices tell what a restore will not bring back.
        for (const QString& notice : store->captureNotices())
            output.err << QStringLiteral("pellory: ") << terminalSafe(notice) << '\n';
        return CommandLine::success;
    };
    return command;
}

CommandSpec restoreCommand(StoreAccess access) {
    CommandSpec command;
    command.name = QStringLiteral("restore");
    command.syntax = QStringLiteral("NAME|POSITION [--behavior full|layout|launch]");
    command.summary =
        QStringLiteral("Restore a workspace by name or by its position in the list (full by default).");
    command.minArguments = 1;
    command.maxArguments = 1;
    // These are the words behaviorFromOption knows. A word added only here would fall back to a
    // full restore, so both places must change together.
    command.valueOptions = {{QStringLiteral("--behavior"),
                             {QStringLiteral("full"), QStringLiteral("layout"), QStringLiteral("launch")}}};
    command.run = [access = std::move(access)](const CommandInvocation& invocation, CommandOutput& output) {
        WorkspaceStore* store = access(output.err);
        if (!store)
            return CommandLine::failure;
        // The lookup has already written its reason to stderr when it returns nullopt, so only the
        // status remains to be returned.
        const std::optional<WorkspaceState> state =
            workspaceArgument(*store, invocation.arguments.front(), output);
        if (!state)
            return CommandLine::failure;
        const RestoreBehavior behavior = behaviorFromOption(invocation.value(QStringLiteral("--behavior")))
                                             .value_or(RestoreBehavior::full);
        store->restore(*state, behavior);
        // Read directly after restore returns, so it covers what has gone wrong by then; window
        // placement may still be under way.
        if (const std::optional<QString> error = store->restoreError()) {
            output.err << store->statusMessage() << ' ' << terminalSafe(*error) << '\n';
            return CommandLine::failure;
        }
        output.out << terminalSafe(store->statusMessage()) << '\n';
        return CommandLine::success;
    };
    return command;
}

CommandSpec deleteCommand(StoreAccess access) {
    CommandSpec command;
    command.name = QStringLiteral("delete");
    command.syntax = QStringLiteral("NAME|POSITION");
    command.summary = QStringLiteral("Delete a workspace by name or by its position in the list.");
    command.minArguments = 1;
    command.maxArguments = 1;
    command.run = [access = std::move(access)](const CommandInvocation& invocation, CommandOutput& output) {
        WorkspaceStore* store = access(output.err);
        if (!store)
            return CommandLine::failure;
        const std::optional<WorkspaceState> state =
            workspaceArgument(*store, invocation.arguments.front(), output);
        if (!state)
            return CommandLine::failure;
        store->deleteState(*state);
        // The deletion is announced only once the shortened list has been saved. A failed save is
        // reported instead and gives the failure status.
        if (!store->lastSaveSucceeded()) {
            reportSaveFailure(*store, output);
            return CommandLine::failure;
        }
        // The name comes from the local copy, since the store's own entry has been deleted by now.
        output.out << QStringLiteral("Deleted %1.\n").arg(terminalSafe(state->name));
        return CommandLine::success;
    };
    return command;
}

CommandSpec displaysCommand(ScreenAccess access) {
    CommandSpec command;
    command.name = QStringLiteral("displays");
    command.syntax = QStringLiteral("[--json]");
    command.summary =
        QStringLiteral("Show the connected displays, or print them as a workspace stores them with --json.");
    command.flags = {QStringLiteral("--json")};
    command.run = [access = std::move(access)](const CommandInvocation& invocation, CommandOutput& output) {
        ScreenSource* screens = access(output.err);
        if (!screens)
            return CommandLine::failure;
        // Read once per run, so the text form and the JSON form both start from the same
        // signature.
        const DisplaySignature signature = DisplaySignatureReader::current(*screens);
        if (invocation.has(QStringLiteral("--json"))) {
            const QByteArray bytes = signatureJson(signature);
            output.out.write(bytes.constData(), bytes.size());
            return CommandLine::success;
        }
        output.out << signature.summary << '\n';
        // The number is the display's place in the signature, counted from 1; the id at the end of
        // the line comes from the display itself.
        int position = 1;
        for (const DisplayDescriptor& display : signature.displays)
            output.out << describe(display, position++);
        return CommandLine::success;
    };
    return command;
}

// The store access is copied because each of the four workspace commands keeps its own. The screen
// access has a single taker, so it is moved. The order of the calls is the order of the usage
// text.
void addAllCommands(CommandLine& commandLine, StoreAccess store, ScreenAccess screens) {
    commandLine.addCommand(captureCommand(store));
    commandLine.addCommand(restoreCommand(store));
    commandLine.addCommand(listCommand(store));
    commandLine.addCommand(deleteCommand(store));
    commandLine.addCommand(displaysCommand(std::move(screens)));
}

} // namespace pellory
