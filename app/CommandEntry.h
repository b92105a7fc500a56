#pragma once

#include <QStringList>

namespace pellory {

/**
 * `pellory COMMAND ...`: help, version and usage errors are answered here; any
 * other command goes to the running instance, or, when none runs, is carried
 * out in this process under the per-user lock, which is held until the
 * command's window placement has finished. Returns the exit status.
 */
int runCommandLine(int argc, char** argv, const QStringList& arguments);

} // namespace pellory
