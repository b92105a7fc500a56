#include "platform/x11/X11DisplayProbe.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

/** Display numbers far above any a test desktop picks, distinct per process. */
int unusedDisplay(int offset) {
    return 40000 + static_cast<int>(::getpid() % 10000) * 2 + offset;
}

/** An X server that takes connections and never says a word: listens where xcb looks first. */
class SilentServer {
public:
    explicit SilentServer(int display) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
        std::memcpy(address.sun_path + 1, name.data(), name.size()); // abstract namespace
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        m_listening =
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(m_fd, 8) == 0;
    }
    ~SilentServer() { ::close(m_fd); }
    bool listening() const { return m_listening; }

private:
    int m_fd;
    bool m_listening = false;
};

struct ProbeCase {
    const char* name;
    QByteArray display; ///< empty: unset
    bool silentServer;  ///< someone listens there without answering
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const ProbeCase& c) {
    return os << c.name;
}

class X11DisplayProbeTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    void TearDown() override {
        if (m_saved.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_saved);
    }
    /** Points DISPLAY where the case says, with a silent server there when it wants one. */
    void useDisplayOf(const ProbeCase& c) {
        if (c.silentServer) {
            m_silent.emplace(unusedDisplay(1));
            ASSERT_TRUE(m_silent->listening());
        }
        if (c.display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", c.display);
    }
    QByteArray m_saved = qgetenv("DISPLAY");
    std::optional<SilentServer> m_silent;
};

TEST_P(X11DisplayProbeTest, NamesTheProblem) {
    const ProbeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(useDisplayOf(c));

    const std::optional<QString> problem = x11DisplayProblem(300ms);

    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains(QString::fromLatin1(c.expected))) << problem->toStdString();
    if (!c.display.isEmpty()) {
        EXPECT_TRUE(problem->contains(QString::fromLatin1(c.display))) << problem->toStdString();
    }
}

// The same problems on the calling thread, but a server that never answers ends the process.
TEST_P(X11DisplayProbeTest, OnTheCallingThreadNamesTheProblemOrEnds) {
    const ProbeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(useDisplayOf(c));

    if (c.silentServer) {
        // The child runs the test again from the start, under a display number of its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(openX11DisplayOrExit(300ms, QStringLiteral("probe: "), 7), ::testing::ExitedWithCode(7),
                    "^probe: the X display :[0-9]+ does not answer\n$");
        return;
    }
    const OpenedX11Display opened = openX11DisplayOrExit(300ms, QStringLiteral("probe: "), 7);
    EXPECT_FALSE(opened.connection);
    EXPECT_TRUE(opened.problem.contains(QString::fromLatin1(c.expected))) << opened.problem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, X11DisplayProbeTest,
    ::testing::Values(ProbeCase{"Unset", {}, false, "DISPLAY is not set"},
                      ProbeCase{"NobodyThere", ":" + QByteArray::number(unusedDisplay(0)), false,
                                "cannot open"},
                      ProbeCase{"ServerThatNeverAnswers", ":" + QByteArray::number(unusedDisplay(1)), true,
                                "does not answer"},
                      ProbeCase{"NotADisplayName", "no-display-here", false, "does not name an X display"}),
    [](const ::testing::TestParamInfo<ProbeCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
