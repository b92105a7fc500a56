#include "app/CommandServer.h"

#include "app/PeerCredentials.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <memory>
#include <unistd.h>

namespace pellory {

CommandServer::CommandServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &CommandServer::accept);
}

CommandServer::~CommandServer() {
    // Closing removes the socket file, so the next command finds no instance at once.
    m_server->close();
}

bool CommandServer::listen(const QString& socketPath, QString* error) {
    QLocalServer::removeServer(socketPath);
    // The folder is private already; the socket itself is closed to others as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    return true;
}

QString CommandServer::socketPath() const {
    return m_server->fullServerName();
}

void CommandServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A command runs with our rights: only our own user may ask for one.
        if (peerUserId(socket->socketDescriptor()) != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto reader = std::make_shared<CommandProtocol::FrameReader>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            reader->append(socket->readAll());
            if (reader->failed()) {
                socket->abort();
                return;
            }
            const std::optional<QByteArray> payload = reader->next();
            if (!payload)
                return;
            // One request per connection: later bytes are not read.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            const std::optional<CommandProtocol::Request> request = CommandProtocol::decodeRequest(*payload);
            if (!request) {
                socket->write(CommandProtocol::frame(CommandProtocol::encode(CommandProtocol::Reply{
                    2, {}, QStringLiteral("pellory: the request could not be read\n")})));
                socket->disconnectFromServer();
                return;
            }
            QPointer<QLocalSocket> target(socket);
            m_handler(*request, [target](const CommandProtocol::Reply& reply) {
                if (!target)
                    return; // the command gave up waiting
                target->write(CommandProtocol::frame(CommandProtocol::encode(reply)));
                target->disconnectFromServer();
            });
        });
    }
}

} // namespace pellory
