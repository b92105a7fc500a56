#pragma once

#include "app/commandline/CommandLine.h"
#include "app/channel/CommandProtocol.h"
#include "app/channel/InstanceGate.h"
#include "app/commandline/StoreCommands.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pellory {

/** The command line with every command; the accesses are called only when a command runs. */
CommandLine makeCommandLine(StoreAccess store, ScreenAccess screens);

/** Whether the command line is answered without any store: help, version and usage errors. */
bool answersByItself(const QStringList& arguments);

/** Prints what a command printed in the running instance, as it would have printed it here. */
void printReply(const CommandProtocol::Reply& reply);

/** Writes "pellory: TEXT" to standard error; returns the failure status. */
int fail(const QString& text);

/**
 * Offers a command to the running instance and prints what it answered. The
 * exit status when the instance answered or could not be reached; nullopt
 * when none runs and `gate` holds the lock now, so that this process may
 * carry the command out itself.
 */
std::optional<int> offerToInstance(InstanceGate& gate, const QStringList& arguments);

/**
 * Offers a command to an instance listening at `socketPath`, without the
 * lock: for a command that reads no files and so may run beside anyone. The
 * exit status when an instance took the command; nullopt when none listens.
 */
std::optional<int> offerToListeningInstance(const QString& socketPath, const QStringList& arguments);

} // namespace pellory
