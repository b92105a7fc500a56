// `pellory`, the program users run. Most of the time a command only has to
// reach the running instance, and a process that loads Qt's core library alone
// does that in a few milliseconds; loading everything the tray application and
// a desktop command need took three times as long as the command's own work.
// What this process cannot do by forwarding, another program does, and this
// process becomes it with the same arguments: pellory-desktop starts the tray
// application, pellory-command carries out a command when no instance runs
// (and answers help and usage errors); `displays` on X11 is answered here.
#include "app/DisplaysHere.h"
#include "app/SiblingProgram.h"
#include "app/channel/CommandForwarding.h"
#include "app/channel/InstanceGate.h"
#include "app/channel/RuntimeDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

using namespace pellory;

namespace {

// Once the answer is printed, nothing this process built holds state outside it: the kernel
// closes its connections and releases its locks. Unwinding and freeing it all would cost more
// than a short command's whole work, so the process ends at once.
[[noreturn]] void endWith(int status) {
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (!arguments.isEmpty() && !answersByItself(arguments)) {
        QString error;
        const std::optional<RuntimePaths> runtime = userRuntimeFolder(&error);
        if (!runtime)
            return fail(error);
        if (const std::optional<int> status = answerDisplaysHere(arguments, *runtime))
            endWith(*status);
        const std::optional<RuntimePaths> paths = userRuntimePaths(&error);
        if (!paths)
            return fail(error);
        InstanceGate gate(*paths);
        if (const std::optional<int> status = offerToInstance(gate, arguments))
            endWith(*status);
        // No instance runs: pellory-command takes the lock again and does the work.
        gate.unlock();
    }
    return becomeSiblingProgram(arguments.isEmpty() ? QStringLiteral("pellory-desktop") : QStringLiteral("pellory-command"),
                                argv);
}
