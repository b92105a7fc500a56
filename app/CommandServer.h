#pragma once

#include "app/CommandProtocol.h"

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace pellory {

/**
 * The running instance's end of the command socket. Accepts connections from
 * processes of the same user only, reads one request per connection and
 * answers it through the handler, which may reply later (a restore replies
 * once its windows are placed). Main thread.
 */
class CommandServer : public QObject {
    Q_OBJECT
public:
    using Respond = std::function<void(const CommandProtocol::Reply&)>;
    /** Called once per request; `respond` may be called later, at most once, while the server exists. */
    using Handler = std::function<void(const CommandProtocol::Request&, Respond respond)>;

    explicit CommandServer(Handler handler, QObject* parent = nullptr);
    ~CommandServer() override;

    /**
     * Listens at `socketPath`, replacing a socket file left behind by an instance
     * that is gone; the caller must hold the per-user lock, which proves that no
     * other instance listens there. False with `error` set on failure.
     */
    bool listen(const QString& socketPath, QString* error);
    QString socketPath() const;

private:
    void accept();

    Handler m_handler;
    QLocalServer* m_server;
};

} // namespace pellory
