#include "KWinFixture.h"
#include "platform/kwin/KWinBackend.h"

#include <cstdlib>

namespace pellory::test {

TEST(KWinBackendChoice, RecognisesAKWinWaylandSessionOnly) {
    EXPECT_TRUE(KWinBackend::isKWinSession());
    const std::string display = std::getenv("WAYLAND_DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(KWinBackend::isKWinSession()) << "an X11 session, even with KWin on the bus";
    setenv("WAYLAND_DISPLAY", display.c_str(), 1);

    DeclaredIdentities identities;
    KWinBackend backend(identities);
    EXPECT_EQ(backend.name(), "KWin (Wayland)");
    EXPECT_TRUE(backend.windows().isTrusted(false));
}

} // namespace pellory::test
