/*
 * Exercises the command channel over a real Unix socket in a temporary folder, then the
 * preparation of the private runtime folder. The client call blocks, so exchange() runs it on a
 * second thread while the test thread pumps the Qt events that let the server answer. Tests
 * without a CommandServer call CommandClient::send() directly. The result is a variant: a Reply,
 * NoInstance when nobody listens, or Broken when a listener stays silent. A test that expects an
 * answer has to call listen() before exchange().
 */
#include "app/channel/CommandClient.h"
#include "app/channel/CommandServer.h"
#include "app/channel/RuntimeDirectory.h"
#include "tests/fakes/CoreApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <future>
#include <thread>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using CommandProtocol::Reply;
using CommandProtocol::Request;

/** What a crashed instance leaves behind: a socket file nobody listens on. */
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The zeroed struct supplies the terminator after the copied name, so the path has to be
    // shorter than sun_path.
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // bind() created the file and close() does not remove it. As listen() was never called, a
    // connect to this path is refused.
    ASSERT_TRUE(QFileInfo::exists(path));
}

class CommandSocketTest : public ::testing::Test {
protected:
    // processEvents() in exchange() needs an application object, so one is set up before the first
    // test of the suite.
    static void SetUpTestSuite() { ensureCoreApplication(); }

    QTemporaryDir root;
    // Must stay below root: members are built in declaration order and this initialiser asks root
    // for its path. It only names the file; bind() or listen() creates it.
    QString socketPath = root.filePath("command.sock");

    /** Sends from another thread (the client blocks) while this one serves. */
    CommandClient::Result exchange(const Request& request, std::chrono::milliseconds timeout = 5s) {
        // The lambda borrows request and timeout by reference. That holds because get() below
        // waits for the thread before this function returns.
        auto result =
            std::async(std::launch::async, [&] { return CommandClient::send(socketPath, request, timeout); });
        QElapsedTimer timer;
        timer.start();
        // Polls the future without blocking and serves events in between. Serving ends after 10 s
        // whatever the client's timeout is; get() then waits for the client to give up by itself.
        while (result.wait_for(0ms) != std::future_status::ready && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return result.get();
    }
};

TEST_F(CommandSocketTest, RequestReachesTheHandlerAndTheReplyComesBack) {
    std::vector<Request> received;
    CommandServer server([&](const Request& request, const CommandServer::Respond& respond) {
        received.push_back(request);
        // A non-zero status and two different texts, so a dropped field or swapped streams would
        // show in the comparison.
        respond(Reply{3, "out\n", "err\n"});
    });
    QString error;
    ASSERT_TRUE(server.listen(socketPath, &error)) << error.toStdString();

    const CommandClient::Result result = exchange(Request{{"list", "--json"}});

    ASSERT_TRUE(std::holds_alternative<Reply>(result));
    EXPECT_EQ(std::get<Reply>(result), (Reply{3, "out\n", "err\n"}));
    EXPECT_EQ(received, (std::vector<Request>{Request{{"list", "--json"}}}));
}

// `list --json` of a large list: more than a frame may hold, and no byte is changed on the way.
TEST_F(CommandSocketTest, ALargeOutputArrivesWholeWhenAskedForRaw) {
    QByteArray output(20 * 1024 * 1024, 'x');
    // Marks every 4093rd byte with a value that steps by 77 modulo 251: offset 0 gets 0, 4093 gets
    // 77, 8186 gets 154, 12279 gets 231. A lost or repeated 4096-byte block would shift the marks.
    // Values above 127 followed by 'x' are not valid UTF-8, so a detour through text would change
    // them.
    for (qsizetype i = 0; i < output.size(); i += 4093)
        output[i] = static_cast<char>(i % 251);
    CommandServer server([&](const Request&, const CommandServer::Respond& respond) {
        respond(Reply{0, output, "done\n"});
    });
    ASSERT_TRUE(server.listen(socketPath, nullptr));

    // The second member of the request asks for raw output, which lets a reply of 20971520 bytes
    // through.
    const CommandClient::Result result = exchange(Request{{"list", "--json"}, true}, 30s);

    ASSERT_TRUE(std::holds_alternative<Reply>(result));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 20 MiB arrays.
    EXPECT_TRUE(std::get<Reply>(result).out == output);
    EXPECT_EQ(std::get<Reply>(result).err, "done\n");
}

TEST_F(CommandSocketTest, ALaterReplyIsWaitedFor) {
    CommandServer server([&](const Request&, const CommandServer::Respond& respond) {
        // The handler has returned by the time the timer fires, so respond is captured by value; a
        // reference would dangle. The event loop in exchange() runs the timer.
        QTimer::singleShot(300, [respond] { respond(Reply{0, "placed\n", ""}); });
    });
    ASSERT_TRUE(server.listen(socketPath, nullptr));
    const CommandClient::Result result = exchange(Request{{"restore", "1"}});
    ASSERT_TRUE(std::holds_alternative<Reply>(result));
    EXPECT_EQ(std::get<Reply>(result).out, "placed\n");
}

TEST_F(CommandSocketTest, NoListenerMeansNoInstance) {
    // Two ways to be absent: first there is no file at the path, then there is one but connecting
    // is refused. Both must give the same result.
    EXPECT_TRUE(std::holds_alternative<CommandClient::NoInstance>(
        CommandClient::send(socketPath, Request{{"list"}}, 1s)));
    leaveStaleSocket(socketPath);
    EXPECT_TRUE(std::holds_alternative<CommandClient::NoInstance>(
        CommandClient::send(socketPath, Request{{"list"}}, 1s)));
}

TEST_F(CommandSocketTest, StoppedServerRemovesItsSocket) {
    {
        // The inner scope destroys the server, and the check after it sees what the destructor
        // left.
        CommandServer server([](const Request&, const CommandServer::Respond&) {});
        ASSERT_TRUE(server.listen(socketPath, nullptr));
    }
    EXPECT_FALSE(QFileInfo::exists(socketPath));
}

TEST_F(CommandSocketTest, SilentInstanceIsBrokenNotAbsent) {
    CommandServer server([](const Request&, const CommandServer::Respond&) {}); // never replies
    ASSERT_TRUE(server.listen(socketPath, nullptr));
    // The connection succeeds but no reply comes within 300 ms. Reporting NoInstance here would
    // claim that nobody is running.
    const CommandClient::Result result = exchange(Request{{"list"}}, 300ms);
    ASSERT_TRUE(std::holds_alternative<CommandClient::Broken>(result));
}

TEST_F(CommandSocketTest, AnAnswerGivenBeforeTheRequestWasReadStillArrives) {
    // A busy instance answers and closes without reading the request. The
    // request here is larger than the socket's buffer, so the client is still
    // sending when the connection closes, every time.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // From here the kernel queues a connection, so the client can connect before the thread below
    // reaches accept().
    ASSERT_EQ(::listen(listener, 1), 0);
    // No CommandServer takes part, so the bytes on the wire are built with the protocol's own
    // encode() and frame().
    const QByteArray answer = CommandProtocol::frame(CommandProtocol::encode(Reply{1, {}, "busy\n"}));
    std::thread busyInstance([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program.
        ASSERT_EQ(::send(connection, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL),
                  answer.size());
        ::close(connection);
    });

    const CommandClient::Result result =
        CommandClient::send(socketPath, Request{{"restore", QString(900 * 1024, QLatin1Char('x'))}}, 5s);
    // Joined before the first ASSERT of this thread: an early return with a joinable std::thread
    // would terminate the program.
    busyInstance.join();
    ::close(listener);

    ASSERT_TRUE(std::holds_alternative<Reply>(result))
        << (std::holds_alternative<CommandClient::Broken>(result)
                ? std::get<CommandClient::Broken>(result).reason.toStdString()
                : "no instance");
    EXPECT_EQ(std::get<Reply>(result).status, 1);
    EXPECT_EQ(std::get<Reply>(result).err, "busy\n");
}

TEST_F(CommandSocketTest, ListenReplacesAStaleSocketFile) {
    // bind() fails on a path that already exists, so listen() has to get the left-over file out of
    // the way first.
    leaveStaleSocket(socketPath);
    CommandServer server([](const Request&, const CommandServer::Respond& respond) { respond(Reply{}); });
    ASSERT_TRUE(server.listen(socketPath, nullptr));
    EXPECT_TRUE(std::holds_alternative<Reply>(exchange(Request{{"list"}})));
}

TEST_F(CommandSocketTest, SocketIsClosedToOtherUsers) {
    CommandServer server([](const Request&, const CommandServer::Respond&) {});
    ASSERT_TRUE(server.listen(socketPath, nullptr));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &info), 0);
    // 077 selects the group and other bits: a mode of 0600 leaves 0 and passes, 0660 leaves 060
    // and fails.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

// --- The runtime folder ------------------------------------------------------------

TEST(RuntimeDirectoryTest, CreatesAPrivateFolder) {
    QTemporaryDir root;
    const QString folder = root.filePath("pellory");
    const std::optional<RuntimePaths> paths = preparePrivateDirectory(folder);
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->socketFile, folder + "/command.sock");
    EXPECT_EQ(paths->lockFile, folder + "/instance.lock");
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST(RuntimeDirectoryTest, TightensAnOpenFolder) {
    QTemporaryDir root;
    const QString folder = root.filePath("pellory");
    // mkdir() applies the umask, so 0777 may come out as 0755. The chmod() that follows makes the
    // folder open to everyone for certain.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0777), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    ASSERT_TRUE(preparePrivateDirectory(folder));
    struct stat info {};
    ::stat(QFile::encodeName(folder).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(RuntimeDirectoryTest, RefusesALinkOrAFile) {
    QTemporaryDir root;
    const QString target = root.filePath("elsewhere");
    // The target is a real folder, so the link below is refused for being a link and not for
    // leading nowhere.
    QDir().mkpath(target);
    const QString link = root.filePath("pellory");
    ASSERT_TRUE(QFile::link(target, link));
    QString error;
    EXPECT_FALSE(preparePrivateDirectory(link, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString file = root.filePath("plain");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(preparePrivateDirectory(file));
}

} // namespace
} // namespace pellory::test
