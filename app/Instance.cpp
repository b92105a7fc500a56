#include "app/Instance.h"

#include "app/DataDirectory.h"
#include "app/DelayedWork.h"
#include "app/DesktopPlatform.h"
#include "app/DesktopSession.h"
#include "app/StoreAccess.h"
#include "platform/x11/gui/X11QtParts.h"
#include "app/commandline/StoreCommands.h"
#include "store/WorkspaceStore.h"
#include "workspace/WorkspaceRestoreService.h"

#include <sstream>

namespace pellory {

Instance::Instance(QObject* parent)
    : QObject(parent), m_platform(std::make_unique<DesktopPlatform>(DesktopPlatform::Use::instance, std::make_unique<X11QtParts>())),
      m_store(std::make_unique<WorkspaceStore>(m_platform->environment(applicationSupportDirectory()))),
      m_commands(QStringLiteral("pellory"), QStringLiteral(PELLORY_VERSION)),
      m_server(new CommandServer([this](const CommandProtocol::Request& request,
                                        const CommandServer::Respond& respond) { handle(request, respond); },
                                 this)) {
    // A command refuses here exactly as it would in a process of its own.
    addAllCommands(
        m_commands, [this](std::ostream& err) { return usableStore(*m_store, err); },
        [this](std::ostream&) { return &m_platform->screens(); });
}

Instance::~Instance() {
    // What was built on the instance (the tray and its windows) goes before the
    // store it shows, and no command may arrive while the store goes.
    const QObjectList built = children();
    for (QObject* child : built)
        delete child;
    m_server = nullptr;
}

bool Instance::listen(const QString& socketPath, QString* error) {
    return m_server->listen(socketPath, error);
}

ScreenSource& Instance::screens() const {
    return m_platform->screens();
}

const Clock& Instance::clock() const {
    return m_platform->clock();
}

OwnWindows& Instance::ownWindows() const {
    return m_platform->ownWindows();
}

std::optional<QString> Instance::noBackend() const {
    return m_platform->noBackend();
}

void Instance::handle(const CommandProtocol::Request& request, const CommandServer::Respond& respond) {
    if (request.arguments.isEmpty()) {
        Q_EMIT showRequested();
        respond(CommandProtocol::Reply{});
        return;
    }
    // The same refusal as a command in a process of its own would give, asked
    // anew: on GNOME the user may have set up the extension since the start.
    if (const auto reason = commandNeedsWindowControl(request.arguments.front())
                                ? m_platform->windowControlUnavailable(true)
                                : std::nullopt) {
        respond(CommandProtocol::Reply{
            CommandLine::failure,
            {},
            QStringLiteral("pellory: %1\n").arg(windowControlUnavailableMessage(*reason))});
        return;
    }
    std::ostringstream out;
    std::ostringstream err;
    const std::uint64_t before = m_store->restoreService().restoresStarted();
    const int status = m_commands.run(request.arguments, out, err);
    CommandProtocol::Reply reply{status, QByteArray::fromStdString(out.str()),
                                 QString::fromStdString(err.str())};
    // The command's restore is finished only once its windows are in place.
    whenRestoresSettled(m_store->restoreService(), before, this,
                        [respond, reply](const QStringList& problems) mutable {
                            if (!problems.isEmpty()) {
                                reply.err += problemLines(problems);
                                reply.status = CommandLine::failure;
                            }
                            respond(reply);
                        });
}

} // namespace pellory
