#pragma once

#include <QStringList>
#include <functional>

namespace pellory {

class Instance;

/**
 * `pellory COMMAND ...`: help, version and usage errors are answered here; any
 * other command goes to the running instance, or, when none runs, is carried
 * out in this process under the per-user lock, which is held until the
 * command's window placement has finished. Returns the exit status.
 */
int runCommandLine(int argc, char** argv, const QStringList& arguments);

/**
 * `pellory`: when an instance runs, asks it to show its main window and
 * returns 0; otherwise becomes the instance and runs until it is told to quit.
 * `startInterface` builds the tray and windows on the instance once it
 * listens (it may do nothing, for a headless instance).
 */
int runApplication(int argc, char** argv, const std::function<void(Instance&)>& startInterface);

} // namespace pellory
