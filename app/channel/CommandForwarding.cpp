/*
 * Sorts out who answers a command: some arguments need no store, and others can be offered to a
 * running instance, whose output and exit status are then passed on as this process's own. Both
 * offer functions return a status once the matter is settled, by a reply or by an error, and
 * nullopt when the command is still to be carried out. Their requests ask for raw output, so
 * standard output comes back as plain bytes.
 */
#include "app/channel/CommandForwarding.h"

#include "app/channel/CommandClient.h"

#include <iostream>
#include <variant>

namespace pellory {

namespace {

using namespace std::chrono_literals;

// A forwarded restore replies only once its windows are placed, which may take
// the 8 s window wait for every app of the workspace.
constexpr auto replyTimeout = 300s;
// Commands started together queue on the lock, each for a few seconds at most.
constexpr auto lockPatience = 120s;

} // namespace

CommandLine makeCommandLine(StoreAccess store, ScreenAccess screens) {
    CommandLine commandLine(QStringLiteral("pellory"), QStringLiteral(PELLORY_VERSION));
    addAllCommands(commandLine, std::move(store), std::move(screens));
    return commandLine;
}

bool answersByItself(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // What follows "--" is an operand, so `-- --help` does not ask for help.
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return true;
    }
    if (arguments == QStringList{QStringLiteral("--version")})
        return true;
    // Empty accesses are enough, since parsing alone runs no command.
    const CommandLine parser = makeCommandLine({}, {});
    return std::holds_alternative<QString>(parser.parse(arguments));
}

void printReply(const CommandProtocol::Reply& reply) {
    // Written by length, so NUL bytes survive, and flushed so that it precedes the error text.
    std::cout.write(reply.out.constData(), reply.out.size());
    std::cout.flush();
    std::cerr << reply.err.toStdString() << std::flush;
}

int fail(const QString& text) {
    std::cerr << "pellory: " << text.toStdString() << '\n';
    return CommandLine::failure;
}

std::optional<int> offerToInstance(InstanceGate& gate, const QStringList& arguments) {
    const InstanceGate::Outcome outcome = gate.sendOrLock({arguments, true}, replyTimeout, lockPatience);
    switch (outcome.kind) {
    case InstanceGate::Outcome::Kind::replied:
        printReply(outcome.reply);
        return outcome.reply.status;
    case InstanceGate::Outcome::Kind::failed:
        return fail(outcome.error);
    case InstanceGate::Outcome::Kind::locked:
        break;
    }
    return std::nullopt;
}

std::optional<int> offerToListeningInstance(const QString& socketPath, const QStringList& arguments) {
    const CommandClient::Result result = CommandClient::send(socketPath, {arguments, true}, replyTimeout);
    if (const auto* reply = std::get_if<CommandProtocol::Reply>(&result)) {
        printReply(*reply);
        return reply->status;
    }
    if (const auto* broken = std::get_if<CommandClient::Broken>(&result))
        return fail(broken->reason);
    // Only NoInstance is left here: nothing took the command, so running it elsewhere cannot
    // repeat it.
    return std::nullopt;
}

} // namespace pellory
