#pragma once

#include "app/channel/CommandProtocol.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <sys/types.h>
#include <unordered_map>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace pellory {

class FolderWatch;

/**
 * The running instance's end of the command socket. Accepts connections from
 * processes of the same user only, reads one request per connection and
 * answers it through the handler, which may reply later (a restore replies
 * once its windows are placed). Main thread.
 *
 * No peer can take the channel away from the others: connections are capped,
 * each must deliver its request within a timeout and may not send more after
 * it, and what the connections may buffer is bounded, each and all together.
 * The listening socket is opened again when it fails or its file or folder is
 * removed: the folder's changes tell, so that nothing wakes up while all is well.
 */
class CommandServer : public QObject {
    Q_OBJECT
public:
    using Respond = std::function<void(const CommandProtocol::Reply&)>;
    /** Called once per request; `respond` may be called later, at most once, while the server exists. */
    using Handler = std::function<void(const CommandProtocol::Request&, Respond respond)>;

    struct Limits {
        /** Open connections at most; an idle one makes room for a newcomer. */
        int maximumConnections = 32;
        /** The largest request payload; a prefix announcing more closes the connection. */
        quint32 maximumRequestSize = CommandProtocol::maximumRequestSize;
        /** What all unfinished requests together may hold; the largest goes first beyond it. */
        qsizetype maximumBufferedBytes = 4 * 1024 * 1024;
        /** From accepting a connection to its complete request; also the time a reply may take to leave. */
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(5);
        /**
         * How soon listening is tried again after it failed (all descriptors in
         * use, the folder not creatable); also how often the socket is checked
         * where the kernel cannot watch its folder.
         */
        std::chrono::milliseconds listenRetryInterval = std::chrono::seconds(1);
    };

    explicit CommandServer(Handler handler, QObject* parent = nullptr);
    CommandServer(Handler handler, Limits limits, QObject* parent = nullptr);
    ~CommandServer() override;

    /**
     * Listens at `socketPath`, replacing a socket file left behind by an instance
     * that is gone; the caller must hold the per-user lock, which proves that no
     * other instance listens there. False with `error` set on failure.
     */
    bool listen(const QString& socketPath, QString* error);
    QString socketPath() const;

    /** Connections open now, whether still reading or waiting for their reply. */
    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    /** Bytes of unfinished requests held now. */
    qsizetype bufferedBytes() const;

private:
    struct Connection {
        CommandProtocol::FrameReader reader;
        quint64 serial = 0; ///< accept order: smaller is older
        bool requested = false;
        QTimer* deadline = nullptr;
    };

    bool openListener(QString* error);
    void checkListener();
    void watchFolder();
    void accept();
    bool makeRoom();
    void read(QLocalSocket* socket);
    void enforceBudget();
    void drop(QLocalSocket* socket);
    void forget(QLocalSocket* socket);
    void refuse(QLocalSocket* socket, int status, const QString& text);

    Handler m_handler;
    Limits m_limits;
    QLocalServer* m_server;
    FolderWatch* m_folderWatch;
    QTimer* m_listenRetry;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_reportedFailure = false;
    bool m_reportedUnwatched = false;
    quint64 m_nextSerial = 0;
    std::unordered_map<QLocalSocket*, Connection> m_connections;
};

} // namespace pellory
