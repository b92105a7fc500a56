#include "app/channel/CommandClient.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellory::CommandClient {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// Plain sockets rather than QLocalSocket: a command is forwarded before any
// QCoreApplication exists (the application object is made only when this
// process turns out to run the command itself), and QLocalSocket waits for a
// connection stuck in a full backlog through a socket notifier and a timer,
// which need the event dispatcher of a Qt thread. Here the send timeout bounds
// that wait, poll() bounds the reply, and nothing depends on the calling thread.
Result send(const QString& socketPath, const CommandProtocol::Request& request,
            std::chrono::milliseconds replyTimeout, std::chrono::milliseconds connectTimeout) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path))
        return Broken{QStringLiteral("the socket path %1 is too long").arg(socketPath)};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return Broken{QStringLiteral("no socket: %1").arg(systemError())};
    // A listening socket accepts at once into its backlog; only a full backlog
    // (an instance that stopped accepting) makes connect wait, and the send
    // timeout bounds that wait as well as the request's.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(connectTimeout);
    timeval limit{
        static_cast<time_t>(seconds.count()),
        static_cast<suseconds_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(connectTimeout - seconds).count())};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    int connected;
    do {
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // No file, or a file left behind by an instance that is gone.
        if (errno == ENOENT || errno == ECONNREFUSED)
            return NoInstance{};
        if (errno == EAGAIN || errno == ETIMEDOUT)
            return Broken{
                QStringLiteral("the running instance does not accept connections at %1").arg(socketPath)};
        return Broken{QStringLiteral("could not reach the running instance: %1").arg(systemError())};
    }

    // Checked once an instance is known to run: without one, the command runs here.
    const QByteArray requestPayload = CommandProtocol::encode(request);
    if (requestPayload.size() > static_cast<qsizetype>(CommandProtocol::maximumRequestSize))
        return Broken{
            QStringLiteral("the command is too long (%1 bytes; the running instance reads at most %2)")
                .arg(requestPayload.size())
                .arg(CommandProtocol::maximumRequestSize)};

    // An instance too busy for another command answers so and closes without
    // reading the request; its answer is still there to read.
    bool requestRefused = false;
    if (!writeAll(socket.get(), CommandProtocol::frame(requestPayload))) {
        if (errno != EPIPE && errno != ECONNRESET)
            return Broken{QStringLiteral("the running instance did not take the request")};
        requestRefused = true;
    }

    const Clock::time_point deadline = Clock::now() + replyTimeout;
    CommandProtocol::FrameReader reader;
    char buffer[65536];
    std::optional<CommandProtocol::ReplyHeader> header;
    QByteArray rawOutput;
    while (true) {
        if (!header) {
            if (std::optional<QByteArray> payload = reader.next()) {
                header = CommandProtocol::decodeReplyHeader(*payload);
                if (!header)
                    return Broken{QStringLiteral("the running instance sent a reply that could not be read")};
                rawOutput = reader.takeRest();
                rawOutput.reserve(header->rawOutputBytes);
            }
        }
        if (header && rawOutput.size() >= header->rawOutputBytes) {
            if (rawOutput.size() > header->rawOutputBytes)
                return Broken{QStringLiteral("the running instance sent more than its reply")};
            if (header->rawOutputBytes > 0)
                header->reply.out = std::move(rawOutput);
            return header->reply;
        }
        if (reader.failed())
            return Broken{QStringLiteral("the running instance sent a reply that is too large")};
        pollfd waiting{socket.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Broken{QStringLiteral("the running instance did not answer in time")};
        const ssize_t n = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Broken{requestRefused
                              ? QStringLiteral("the running instance did not take the request")
                              : QStringLiteral("the running instance closed the connection without a reply")};
        if (header)
            rawOutput.append(buffer, static_cast<qsizetype>(n));
        else
            reader.append(QByteArray(buffer, static_cast<qsizetype>(n)));
    }
}

} // namespace pellory::CommandClient
