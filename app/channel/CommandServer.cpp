#include "app/channel/CommandServer.h"

#include "app/channel/FolderWatch.h"
#include "app/channel/PeerCredentials.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

namespace {

// Qt's own buffer in front of the frame reader: without a bound it reads all a
// peer sends, wanted or not.
constexpr qint64 socketReadBuffer = 64 * 1024;

int milliseconds(std::chrono::milliseconds duration) {
    return static_cast<int>(duration.count());
}

/** Bytes the kernel holds for the socket that nobody has read yet. */
int waitingInKernel(const QLocalSocket* socket) {
    int waiting = 0;
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

/**
 * Aborts the socket after `delay` unless it is gone by then. The timer is the
 * socket's own, so it goes with it: a QTimer::singleShot would still wake the
 * instance at the end of the delay for a socket long closed.
 */
void abortLater(QLocalSocket* socket, std::chrono::milliseconds delay) {
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
    timer->start(milliseconds(delay));
}

} // namespace

CommandServer::CommandServer(Handler handler, QObject* parent)
    : CommandServer(std::move(handler), Limits{}, parent) {}

CommandServer::CommandServer(Handler handler, Limits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits), m_server(new QLocalServer(this)),
      m_folderWatch(new FolderWatch(this)), m_listenRetry(new QTimer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &CommandServer::accept);
    connect(m_folderWatch, &FolderWatch::changed, this, &CommandServer::checkListener);
    m_listenRetry->setSingleShot(true);
    m_listenRetry->setInterval(milliseconds(m_limits.listenRetryInterval));
    connect(m_listenRetry, &QTimer::timeout, this, &CommandServer::checkListener);
}

CommandServer::~CommandServer() {
    // Closing removes the socket file, so the next command finds no instance at once.
    m_server->close();
}

bool CommandServer::listen(const QString& socketPath, QString* error) {
    m_path = socketPath;
    if (!openListener(error))
        return false;
    watchFolder();
    return true;
}

QString CommandServer::socketPath() const {
    return m_path;
}

qsizetype CommandServer::bufferedBytes() const {
    qsizetype total = 0;
    for (const auto& [socket, connection] : m_connections)
        total += connection.reader.buffered();
    return total;
}

bool CommandServer::openListener(QString* error) {
    QLocalServer::removeServer(m_path);
    // The folder is private already; the socket itself is closed to others as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    // What we bound, so that a file put in its place later is told apart.
    struct stat info {};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
    return true;
}

void CommandServer::watchFolder() {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_folderWatch->watch(folder)) {
        m_reportedUnwatched = false;
        return;
    }
    // Without a watch (the kernel's inotify limits reached) only a look now and
    // then notices that the socket is gone.
    if (!m_reportedUnwatched)
        qWarning().noquote() << "pellory: cannot watch" << folder << "- checking the command socket every"
                             << m_limits.listenRetryInterval.count() << "ms instead";
    m_reportedUnwatched = true;
    m_listenRetry->start();
}

void CommandServer::checkListener() {
    // QLocalServer closes itself (and deletes its file) when an accept fails, for
    // example with every descriptor in use; and a cleaner of temporary files may
    // remove the file or its folder while we listen. Either way no command could
    // reach us again. Each of these changes the folder, which the watch reports.
    struct stat info {};
    const bool fileIsOurs = ::lstat(QFile::encodeName(m_path).constData(), &info) == 0 &&
                            S_ISSOCK(info.st_mode) && info.st_dev == m_device && info.st_ino == m_inode;
    if (m_server->isListening() && fileIsOurs) {
        if (!m_folderWatch->watching())
            watchFolder();
        return;
    }
    if (m_server->isListening())
        m_server->close();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder))
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    QString error;
    if (openListener(&error)) {
        qInfo().noquote() << "pellory: listening again on" << m_path;
        m_reportedFailure = false;
        watchFolder();
        return;
    }
    if (!m_reportedFailure) {
        qWarning().noquote() << "pellory: could not listen on" << m_path << "again:" << error;
        m_reportedFailure = true;
    }
    // Nothing may change in the folder while descriptors are short: try again in a while.
    m_listenRetry->start();
}

void CommandServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A command runs with our rights: only our own user may ask for one.
        if (peerUserId(socket->socketDescriptor()) != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!makeRoom()) {
            refuse(socket, 1,
                   QStringLiteral("pellory: the running instance is busy with too many commands; "
                                  "try again shortly\n"));
            continue;
        }
        socket->setReadBufferSize(socketReadBuffer);
        Connection& connection = m_connections[socket];
        connection.reader = CommandProtocol::FrameReader(m_limits.maximumRequestSize);
        connection.serial = m_nextSerial++;
        connection.deadline = new QTimer(socket);
        connection.deadline->setSingleShot(true);
        connect(connection.deadline, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connection.deadline->start(milliseconds(m_limits.requestTimeout));
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

bool CommandServer::makeRoom() {
    if (connectionCount() < m_limits.maximumConnections)
        return true;
    // The oldest connection that has sent nothing goes first: a command sends its
    // request right after connecting, so the one waiting longest is the idlest.
    QLocalSocket* silent = nullptr;
    QLocalSocket* reading = nullptr;
    quint64 silentSerial = 0;
    quint64 readingSerial = 0;
    for (const auto& [socket, connection] : m_connections) {
        if (connection.requested)
            continue;
        if ((!reading || connection.serial < readingSerial)) {
            reading = socket;
            readingSerial = connection.serial;
        }
        const bool nothingSent = connection.reader.buffered() == 0 && socket->bytesAvailable() == 0 &&
                                 waitingInKernel(socket) == 0;
        if (nothingSent && (!silent || connection.serial < silentSerial)) {
            silent = socket;
            silentSerial = connection.serial;
        }
    }
    QLocalSocket* victim = silent ? silent : reading;
    if (!victim)
        return false; // every connection waits for its reply
    drop(victim);
    return true;
}

void CommandServer::read(QLocalSocket* socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection& connection = found->second;
    if (connection.requested) {
        // One request per connection: a peer that keeps sending is not a command of ours.
        drop(socket);
        return;
    }
    connection.reader.append(socket->readAll());
    if (connection.reader.failed()) {
        drop(socket);
        return;
    }
    std::optional<QByteArray> payload = connection.reader.next();
    if (!payload) {
        enforceBudget();
        return;
    }
    if (connection.reader.buffered() > 0) {
        drop(socket);
        return;
    }
    connection.requested = true;
    // The reply may take long (a restore); the peer's own timeout bounds the wait.
    connection.deadline->stop();
    const std::optional<CommandProtocol::Request> request = CommandProtocol::decodeRequest(*payload);
    payload.reset();
    if (!request) {
        refuse(socket, 2, QStringLiteral("pellory: the request could not be read\n"));
        return;
    }
    QPointer<QLocalSocket> target(socket);
    const std::chrono::milliseconds drainTimeout = m_limits.requestTimeout;
    // `connection` may be gone once the handler returns: a reply given at once closes the socket.
    m_handler(*request, [target, drainTimeout, raw = request->rawOutput](const CommandProtocol::Reply& reply) {
        if (!target)
            return; // the command gave up waiting
        target->write(CommandProtocol::replyStream(reply, raw));
        target->disconnectFromServer();
        // A peer that never reads would keep the reply, and its place, for ever.
        abortLater(target, drainTimeout);
    });
}

void CommandServer::enforceBudget() {
    while (bufferedBytes() > m_limits.maximumBufferedBytes) {
        QLocalSocket* largest = nullptr;
        qsizetype largestSize = 0;
        for (const auto& [socket, connection] : m_connections) {
            if (connection.reader.buffered() > largestSize) {
                largest = socket;
                largestSize = connection.reader.buffered();
            }
        }
        if (!largest)
            return;
        drop(largest);
    }
}

void CommandServer::drop(QLocalSocket* socket) {
    forget(socket);
    socket->abort();
    socket->deleteLater();
}

void CommandServer::forget(QLocalSocket* socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    disconnect(socket, nullptr, this, nullptr);
    m_connections.erase(found);
}

void CommandServer::refuse(QLocalSocket* socket, int status, const QString& text) {
    forget(socket);
    socket->write(CommandProtocol::frame(CommandProtocol::encode(CommandProtocol::Reply{status, {}, text})));
    socket->disconnectFromServer();
    abortLater(socket, m_limits.requestTimeout);
}

} // namespace pellory
