// The command channel and the display under faults, through the real binary:
// idle connections by the thousand, a removed socket, a display nobody serves.
#include "E2eFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

QString commandSocket() {
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("pellory/command.sock");
}

/** Connections that say nothing, held open until the destructor. */
class IdleConnections {
public:
    IdleConnections(const QString& path, int count) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        QElapsedTimer timer;
        timer.start();
        while (static_cast<int>(m_fds.size()) < count && timer.elapsed() < 30000) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
                m_fds.push_back(fd);
                continue;
            }
            ::close(fd);
            QThread::usleep(500); // the backlog is full until the instance accepts
        }
    }
    ~IdleConnections() {
        for (int fd : m_fds)
            ::close(fd);
    }
    int size() const { return static_cast<int>(m_fds.size()); }

private:
    std::vector<int> m_fds;
};

void setOpenFileLimit(rlim_t wanted) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min(wanted, files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &files);
}

using CommandChannelTest = E2eTest;

TEST_F(CommandChannelTest, OutlivesABurstOfIdleConnectionsAndARemovedSocket) {
    // The instance gets the descriptor limit of a common desktop session, where a
    // thousand connections used to exhaust it; this process needs more to make them.
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    if (saved.rlim_max < 1200)
        GTEST_SKIP() << "this process may not open 1200 descriptors";
    start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100"});
    setOpenFileLimit(1024);
    Instance instance;
    setOpenFileLimit(4096);
    ASSERT_TRUE(instance.isReady());
    {
        IdleConnections idle(commandSocket(), 1000);
        ASSERT_EQ(idle.size(), 1000);

        const CommandResult list = pellory({"list"}, 15s);
        EXPECT_EQ(list.status, 0) << list.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(commandSocket()));
    }

    ASSERT_TRUE(QFile::remove(commandSocket()));
    const CommandResult afterRemoval = pellory({"capture", "Desk"}, 15s);
    EXPECT_EQ(afterRemoval.status, 0) << afterRemoval.err.toStdString();
    EXPECT_EQ(savedStates().size(), 1u); // the instance did it, not a second writer
    EXPECT_TRUE(QFileInfo::exists(commandSocket()));
    EXPECT_EQ(instance.stop(), 0);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

struct DisplayCase {
    const char* name;
    QStringList arguments;
    bool unset;           ///< DISPLAY removed rather than naming a display nobody serves
    const char* platform; ///< QT_QPA_PLATFORM, when not xcb
    const char* says;     ///< on standard error; null: the display's name
};

// One test for all cases: each would otherwise pay for a desktop of its own.
TEST_F(CommandChannelTest, UnreachableDisplayIsAClearErrorNotACrash) {
    int display = 99;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
        ++display;
    const DisplayCase cases[] = {
        {"tray application", {}, false, nullptr, nullptr},
        {"tray application without DISPLAY", {}, true, nullptr, "DISPLAY is not set"},
        // Qt's own start-up failing (here: no such platform plugin) ends as cleanly.
        {"tray application on a platform Qt cannot load", {}, false, "no-such-platform", "cannot be used"},
        {"capture", {"capture", "Desk"}, false, nullptr, nullptr},
        {"displays", {"displays"}, false, nullptr, nullptr}};
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = pelloryWith(
            [&](QProcessEnvironment& environment) {
                if (c.unset)
                    environment.remove("DISPLAY");
                else
                    environment.insert("DISPLAY", QStringLiteral(":%1").arg(display));
                if (c.platform)
                    environment.insert("QT_QPA_PLATFORM", c.platform);
            },
            c.arguments, std::chrono::seconds(20));

        EXPECT_EQ(result.status, 1); // a normal exit: no abort, no core dump
        EXPECT_TRUE(result.err.contains("pellory: ")) << result.err.toStdString();
        EXPECT_TRUE(
            result.err.contains(c.says ? QString::fromLatin1(c.says) : QStringLiteral(":%1").arg(display)))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    EXPECT_TRUE(savedStates().empty());
}

} // namespace
} // namespace pellory::test
