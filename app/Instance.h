#pragma once

#include "app/commandline/CommandLine.h"
#include "app/channel/CommandProtocol.h"
#include "app/channel/CommandServer.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace pellory {

class Clock;
class DesktopPlatform;
class OwnWindows;
class ScreenSource;
class WorkspaceStore;

/**
 * The running application: the one store of this user over the real desktop,
 * with its observers and hotkeys, answering the commands of later `pellory`
 * processes. The tray and the windows are built on top of it from store(),
 * screens() and clock(), as children of the instance: they are destroyed before
 * the store. Needs a QApplication (on the xcb platform in an X11 session); main thread.
 */
class Instance : public QObject {
    Q_OBJECT
public:
    explicit Instance(QObject* parent = nullptr);
    ~Instance() override;

    /**
     * Answers commands at `socketPath`. The caller must hold the per-user lock.
     * False with `error` set when the socket cannot be opened.
     */
    bool listen(const QString& socketPath, QString* error);

    WorkspaceStore& store() const { return *m_store; }
    ScreenSource& screens() const;
    OwnWindows& ownWindows() const;
    const Clock& clock() const;
    /** Why no backend serves this session, or nullopt. */
    std::optional<QString> noBackend() const;

    /**
     * Runs one command line on this instance's store and calls `respond` with
     * the outcome, after any window placement the command started has finished.
     * No arguments: a second start, which emits showRequested().
     */
    void handle(const CommandProtocol::Request& request, const CommandServer::Respond& respond);

Q_SIGNALS:
    /** A second start asked the running instance to bring its main window forward. */
    void showRequested();

private:
    std::unique_ptr<DesktopPlatform> m_platform;
    std::unique_ptr<WorkspaceStore> m_store; // after the platform, so that it goes first
    CommandLine m_commands;
    CommandServer* m_server;
};

} // namespace pellory
