#include "KWinFixture.h"
#include "platform/kwin/KWinBackend.h"

#include <QProcess>

namespace pellory::test {

TEST(KWinBackend, ServesTheSessionItRunsIn) {
    DeclaredIdentities identities;
    KWinBackend backend(identities);
    EXPECT_EQ(backend.name(), "KWin (Wayland)");
    EXPECT_TRUE(backend.windows().isTrusted(false));
    EXPECT_EQ(backend.screens().screens().size(), 2u);
}

namespace {

/** Runs kscreen-doctor against the session's compositor; true on success. */
bool kscreenDoctor(const QString& argument) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("kscreen-doctor"), {argument});
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Window frames and screens share one origin, the primary output's top-left,
// as on X11: with the right-hand output made primary, a window on the left one
// reads at negative x, and a frame set there lands on the same spot.
TEST_F(KWinFixture, BackendMeasuresWindowsFromThePrimaryOutput) {
    auto& client = startX11({"--class", "origin,PelloryOrigin", "--geometry", "400x300+200+150"});
    const WindowId window = windowsOf(client).at(0);
    const std::optional<QRectF> fromLeft = server.windowFrame(window); // primary is the left output
    ASSERT_TRUE(fromLeft);

    KWinBackend backend(identities);
    ASSERT_TRUE(kscreenDoctor(QStringLiteral("output.Virtual-1.primary")));
    const bool switched = waitUntil(
        [&] {
            const auto screens = backend.screens().screens();
            return !screens.empty() && screens.front().name == QStringLiteral("Virtual-1");
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(switched);
    EXPECT_EQ(backend.windows().windowFrame(window), fromLeft->translated(-1920, 0));
    const QRectF target(-1500, 300, 500, 350);
    backend.windows().setWindowFrame(window, target);
    EXPECT_EQ(backend.windows().windowFrame(window), target);
    EXPECT_EQ(server.windowFrame(window), target.translated(1920, 0)) << "the left output's view";

    EXPECT_TRUE(kscreenDoctor(QStringLiteral("output.Virtual-0.primary")));
    EXPECT_TRUE(
        waitUntil([&] { return backend.screens().screens().front().name == QStringLiteral("Virtual-0"); },
                  std::chrono::seconds(10)));
}

} // namespace pellory::test
