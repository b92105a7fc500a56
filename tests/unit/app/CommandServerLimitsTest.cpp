// The command socket under misbehaving peers: idle, oversized, endless or many
// connections, and a listening socket that fails. A real CommandServer on a
// socket in a temporary folder; the peers are plain sockets of this process.
#include "app/channel/CommandClient.h"
#include "app/channel/CommandServer.h"
#include "tests/fakes/CoreApplication.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using CommandProtocol::Reply;
using CommandProtocol::Request;

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return address;
}

/** Runs the event loop until `condition` holds; false if it never did within `timeout`. */
bool serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/** A local process talking to the socket as it pleases, without blocking this thread. */
class Peer {
public:
    explicit Peer(const QString& path)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        const sockaddr_un address = addressOf(path);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~Peer() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    /** False when the server's backlog was full (nothing accepted it yet). */
    bool connected() const { return m_connected; }

    /** Bytes taken by the kernel: 0 while the buffer is full, -1 once the server closed. */
    qsizetype offer(const QByteArray& bytes) {
        const ssize_t n =
            ::send(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        return errno == EAGAIN ? 0 : -1;
    }

    /** Sends all of `bytes`, serving the event loop while the buffer is full. */
    bool sendAll(const QByteArray& bytes) {
        qsizetype sent = 0;
        return serveUntil([&] {
                   const qsizetype n = offer(bytes.mid(sent));
                   if (n < 0)
                       return true;
                   sent += n;
                   return sent == bytes.size();
               }) &&
               sent == bytes.size();
    }

    /** Whether the server has closed its end; reads (and keeps) what it sent meanwhile. */
    bool closedByServer() {
        char buffer[4096];
        while (true) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0) {
                received.append(buffer, n);
                continue;
            }
            return n == 0 || errno != EAGAIN;
        }
    }

    QByteArray received;

private:
    int m_fd;
    bool m_connected = false;
};

QByteArray prefixAnnouncing(quint32 length) {
    QByteArray header(4, '\0');
    for (int i = 0; i < 4; ++i)
        header[i] = static_cast<char>((length >> (8 * (3 - i))) & 0xff);
    return header;
}

QByteArray requestFrame(const QStringList& arguments) {
    return CommandProtocol::frame(CommandProtocol::encode(Request{arguments}));
}

class CommandServerLimitsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void SetUp() override { ASSERT_TRUE(QDir(root.path()).mkpath("run")); }

    /** A server answering every request at once, unless it is told to keep them. */
    std::unique_ptr<CommandServer> startServer(CommandServer::Limits limits) {
        auto server = std::make_unique<CommandServer>(
            [this](const Request& request, const CommandServer::Respond& respond) {
                requests.push_back(request);
                if (answer)
                    respond(Reply{0, (request.arguments.join(' ') + "\n").toUtf8(), {}});
                else
                    held.push_back(respond);
            },
            limits);
        QString error;
        EXPECT_TRUE(server->listen(socketPath, &error)) << error.toStdString();
        return server;
    }

    /** Sends from another thread (the client blocks) while this one serves. */
    CommandClient::Result exchange(const Request& request, std::chrono::milliseconds timeout = 3s) {
        auto result = std::async(std::launch::async,
                                 [&] { return CommandClient::send(socketPath, request, timeout, 2s); });
        serveUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }, 10s);
        return result.get();
    }

    /** Waits until a command gets its answer again (the socket is being recovered meanwhile). */
    bool answersAgain() {
        return serveUntil([&] { return std::holds_alternative<Reply>(exchange(Request{{"list"}}, 1s)); }, 5s);
    }

    QTemporaryDir root;
    QString socketPath = root.filePath("run/command.sock");
    bool answer = true;
    std::vector<Request> requests;
    std::vector<CommandServer::Respond> held;
};

TEST_F(CommandServerLimitsTest, ABurstOfIdleConnectionsLeavesRoomForACommand) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 1200 && files.rlim_max >= 1200) {
        files.rlim_cur = 1200;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 1200)
        GTEST_SKIP() << "this process may not open 1200 descriptors";
    CommandServer::Limits limits;
    limits.requestTimeout = 60s; // room must come from the cap, not from timing out
    const auto server = startServer(limits);

    std::vector<std::unique_ptr<Peer>> idle;
    while (idle.size() < 1000) {
        auto peer = std::make_unique<Peer>(socketPath);
        if (peer->connected())
            idle.push_back(std::move(peer));
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5); // the backlog is full: let it accept
    }
    serveUntil([] { return false; }, 100ms);
    EXPECT_LE(server->connectionCount(), limits.maximumConnections);

    const CommandClient::Result result = exchange(Request{{"list"}});
    ASSERT_TRUE(std::holds_alternative<Reply>(result))
        << (std::holds_alternative<CommandClient::Broken>(result)
                ? std::get<CommandClient::Broken>(result).reason.toStdString()
                : "no instance");
    EXPECT_EQ(std::get<Reply>(result).out, "list\n");
    EXPECT_TRUE(QFileInfo::exists(socketPath));
}

TEST_F(CommandServerLimitsTest, CommandsWaitingForTheirRepliesAreNeverPushedOut) {
    answer = false; // two restores still placing windows
    CommandServer::Limits limits;
    limits.maximumConnections = 2;
    const auto server = startServer(limits);
    Peer first(socketPath);
    Peer second(socketPath);
    ASSERT_TRUE(first.sendAll(requestFrame({"restore", "1"})));
    ASSERT_TRUE(second.sendAll(requestFrame({"restore", "2"})));
    ASSERT_TRUE(serveUntil([&] { return requests.size() == 2; }));

    const CommandClient::Result third = exchange(Request{{"list"}});

    ASSERT_TRUE(std::holds_alternative<Reply>(third));
    EXPECT_EQ(std::get<Reply>(third).status, 1);
    EXPECT_TRUE(std::get<Reply>(third).err.contains("busy"));
    EXPECT_FALSE(first.closedByServer());
    EXPECT_FALSE(second.closedByServer());
    held.front()(Reply{0, "placed\n", {}});
    EXPECT_TRUE(serveUntil([&] { return first.closedByServer(); }));
    EXPECT_TRUE(CommandProtocol::frame(CommandProtocol::encode(Reply{0, "placed\n", {}})) == first.received);
}

struct Misbehaviour {
    const char* name;
    QByteArray (*opening)(); ///< what the peer sends first
    bool keepsStreaming;     ///< then sends junk for as long as it is let
    bool needsTimeout;       ///< only the request timeout can end it
    std::size_t requests;    ///< requests the handler sees
};

std::ostream& operator<<(std::ostream& os, const Misbehaviour& c) {
    return os << c.name;
}

class CommandServerMisbehaviourTest : public CommandServerLimitsTest,
                                      public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(CommandServerMisbehaviourTest, ConnectionIsClosed) {
    const Misbehaviour& c = GetParam();
    answer = false;
    CommandServer::Limits limits;
    // A case that is not about idling must be closed long before this.
    limits.requestTimeout = c.needsTimeout ? 200ms : 60s;
    const auto server = startServer(limits);
    Peer peer(socketPath);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.sendAll(c.opening()));
    // The junk follows a request that is being handled (a restore placing windows).
    if (c.keepsStreaming) {
        ASSERT_TRUE(serveUntil([&] { return requests.size() == c.requests; }));
    }

    qint64 streamed = 0;
    const QByteArray junk(64 * 1024, 'j');
    const bool closed = serveUntil(
        [&] {
            if (c.keepsStreaming) {
                const qsizetype n = peer.offer(junk);
                if (n > 0)
                    streamed += n;
            }
            return peer.closedByServer();
        },
        10s);

    EXPECT_TRUE(closed);
    EXPECT_EQ(requests.size(), c.requests);
    // What the peer got into the pipe is bounded by the kernel's buffers, not by the server reading on.
    EXPECT_LT(streamed, 8 * 1024 * 1024);
    EXPECT_EQ(server->bufferedBytes(), 0);
    EXPECT_EQ(server->connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, CommandServerMisbehaviourTest,
    ::testing::Values(
        Misbehaviour{"PrefixJustOverTheCap",
                     [] { return prefixAnnouncing(CommandProtocol::maximumRequestSize + 1); }, false, false,
                     0},
        Misbehaviour{"PrefixOfFourGigabytes", [] { return prefixAnnouncing(0xffffffffu); }, false, false, 0},
        Misbehaviour{"StreamingAfterItsRequest",
                     [] {
                         return requestFrame({"restore", "1"});
                     },
                     true, false, 1},
        Misbehaviour{"SecondRequestOnTheSameConnection",
                     [] {
                         return requestFrame({"list"}) + requestFrame({"delete", "1"});
                     },
                     false, false, 0},
        Misbehaviour{"SilentPeer", [] { return QByteArray(); }, false, true, 0},
        Misbehaviour{"UnfinishedFrame", [] { return prefixAnnouncing(100) + QByteArray(10, 'x'); }, false,
                     true, 0}),
    [](const ::testing::TestParamInfo<Misbehaviour>& row) { return std::string(row.param.name); });

TEST_F(CommandServerLimitsTest, UnfinishedFramesTogetherStayWithinTheBudget) {
    CommandServer::Limits limits;
    limits.maximumRequestSize = 64 * 1024;
    limits.maximumBufferedBytes = 160 * 1024;
    limits.requestTimeout = 60s;
    const auto server = startServer(limits);
    std::vector<std::unique_ptr<Peer>> peers;
    qsizetype mostBuffered = 0;
    for (int i = 0; i < 6; ++i) {
        peers.push_back(std::make_unique<Peer>(socketPath));
        ASSERT_TRUE(peers.back()->sendAll(prefixAnnouncing(64 * 1024) + QByteArray(60 * 1024, 'x')));
        serveUntil(
            [&] {
                mostBuffered = std::max(mostBuffered, server->bufferedBytes());
                return false;
            },
            50ms);
    }

    EXPECT_LE(mostBuffered, limits.maximumBufferedBytes);
    int closed = 0;
    for (const auto& peer : peers)
        closed += peer->closedByServer() ? 1 : 0;
    EXPECT_GE(closed, 3);
    // The channel itself is unharmed.
    EXPECT_TRUE(std::holds_alternative<Reply>(exchange(Request{{"list"}})));
}

struct ListenerFault {
    const char* name;
    void (*inflict)(const QString& socketPath);
};

std::ostream& operator<<(std::ostream& os, const ListenerFault& c) {
    return os << c.name;
}

class CommandServerRecoveryTest : public CommandServerLimitsTest,
                                  public ::testing::WithParamInterface<ListenerFault> {};

TEST_P(CommandServerRecoveryTest, ListensAgain) {
    CommandServer::Limits limits;
    // Nothing looks again on its own within the test: the change itself must bring the socket back.
    limits.listenRetryInterval = std::chrono::hours(1);
    const auto server = startServer(limits);
    ASSERT_TRUE(std::holds_alternative<Reply>(exchange(Request{{"list"}})));

    GetParam().inflict(socketPath);

    EXPECT_TRUE(answersAgain());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CommandServerRecoveryTest,
    ::testing::Values(ListenerFault{"SocketFileDeleted",
                                    [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
                      ListenerFault{"ReplacedByAPlainFile",
                                    [](const QString& path) {
                                        ASSERT_TRUE(QFile::remove(path));
                                        QFile file(path);
                                        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                    }},
                      ListenerFault{"ReplacedByADeadSocket",
                                    [](const QString& path) {
                                        ASSERT_TRUE(QFile::remove(path));
                                        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                        const sockaddr_un address = addressOf(path);
                                        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                                                         sizeof(address)),
                                                  0);
                                        ::close(fd);
                                    }},
                      ListenerFault{"FolderDeleted",
                                    [](const QString& path) {
                                        ASSERT_TRUE(QDir(QFileInfo(path).path()).removeRecursively());
                                    }},
                      ListenerFault{"FolderRenamed",
                                    [](const QString& path) {
                                        const QString folder = QFileInfo(path).path();
                                        ASSERT_TRUE(QDir().rename(folder, folder + ".old"));
                                    }}),
    [](const ::testing::TestParamInfo<ListenerFault>& row) { return std::string(row.param.name); });

/** Counts the timer events delivered in this thread while it exists. */
class TimerEvents : public QObject {
public:
    TimerEvents() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Timer ? 1 : 0;
        return false;
    }
};

// A tray application runs all day: once its commands are answered, nothing may wake it.
TEST_F(CommandServerLimitsTest, AtRestNothingWakesTheServer) {
    CommandServer::Limits limits;
    // Anything a command leaves armed would fire within the window below.
    limits.requestTimeout = 300ms;
    const auto server = startServer(limits);
    ASSERT_TRUE(std::holds_alternative<Reply>(exchange(Request{{"list"}})));
    ASSERT_TRUE(QFile::remove(socketPath));
    ASSERT_TRUE(answersAgain());
    serveUntil([&] { return server->connectionCount() == 0; });
    serveUntil([] { return false; }, 100ms); // sockets deleted later are gone

    QObjectList objects = server->findChildren<QObject*>();
    objects.push_back(server.get());
    for (QObject* object : objects)
        EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty())
            << object->metaObject()->className() << " has a timer running";
    const TimerEvents timers;
    serveUntil([] { return false; }, 1500ms);
    EXPECT_EQ(timers.count, 0);
}

TEST_F(CommandServerLimitsTest, RunningOutOfDescriptorsDoesNotCloseTheChannelForGood) {
    CommandServer::Limits limits;
    limits.listenRetryInterval = 50ms;
    const auto server = startServer(limits);
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    Peer peer(socketPath); // its descriptor exists before the table is full
    std::vector<int> filler;
    {
        rlimit tight = saved;
        tight.rlim_cur = 256;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            filler.push_back(fd);
    }
    // The server cannot accept it: Qt gives up listening and removes the file.
    serveUntil([&] { return !QFileInfo::exists(socketPath); }, 2s);
    serveUntil([] { return false; }, 200ms); // a recovery attempt fails while the table is full

    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(answersAgain());
}

TEST_F(CommandServerLimitsTest, AnOverlongCommandIsRefusedByTheClientWithTheReason) {
    const auto server = startServer({});
    const CommandClient::Result result =
        exchange(Request{{"capture", QString(CommandProtocol::maximumRequestSize, QChar('n'))}});
    ASSERT_TRUE(std::holds_alternative<CommandClient::Broken>(result));
    EXPECT_TRUE(std::get<CommandClient::Broken>(result).reason.contains("too long"));
    EXPECT_TRUE(requests.empty());
}

TEST(CommandClientTest, AnInstanceThatStoppedAcceptingIsReportedWithinTheConnectTimeout) {
    QTemporaryDir root;
    const QString path = root.filePath("command.sock");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0); // and never accepts
    Peer first(path);                    // fills the backlog
    ASSERT_TRUE(first.connected());

    const CommandClient::Result result = CommandClient::send(path, Request{{"list"}}, 60s, 200ms);

    ASSERT_TRUE(std::holds_alternative<CommandClient::Broken>(result));
    EXPECT_TRUE(std::get<CommandClient::Broken>(result).reason.contains("does not accept connections"))
        << std::get<CommandClient::Broken>(result).reason.toStdString();
    ::close(listener);
}

} // namespace
} // namespace pellory::test
