#include "app/DisplaysHere.h"

#include "app/SessionEnvironment.h"
#include "app/channel/CommandForwarding.h"
#include "platform/x11/X11DisplayProbe.h"
#include "platform/x11/X11ServerScreenSource.h"

#include <chrono>
#include <iostream>

namespace pellory {

std::optional<int> answerDisplaysHere(const QStringList& arguments, const RuntimePaths& runtime) {
    if (arguments.isEmpty() || arguments.front() != QLatin1String("displays"))
        return std::nullopt;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (isWaylandSession(SessionEnvironment::current()) || (!platform.isEmpty() && !platform.startsWith("xcb")) ||
        !X11ServerScreenSource::describesQtScreens())
        return std::nullopt;
    // An instance started with another runtime folder is not asked: it would read the same screens.
    if (const std::optional<int> status = offerToListeningInstance(runtime.socketFile, arguments))
        return status;
    // A display that is unset or gone: pellory-command says which. One that does not answer ends
    // this process with the words pellory-command would use.
    OpenedX11Display display = openX11DisplayOrExit(
        std::chrono::seconds(5), QStringLiteral("pellory: displays needs the X display: "), CommandLine::failure);
    if (!display.connection)
        return std::nullopt;
    X11ServerScreenSource screens(std::move(display.connection));
    const CommandLine commandLine = makeCommandLine({}, [&](std::ostream&) -> ScreenSource* { return &screens; });
    return commandLine.run(arguments, std::cout, std::cerr);
}

} // namespace pellory
