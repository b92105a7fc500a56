// The main of both Firefox tests: on the X11 test desktop, and as a Wayland
// client of a headless KWin (built with PELLORY_FIREFOX_ON_WAYLAND).
#include "ProcessTree.h"

#ifdef PELLORY_FIREFOX_ON_WAYLAND
#include <QCoreApplication>
#else
#include <QGuiApplication>
#endif
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Set before anything reads them: GIO and the desktop-entry index read the data
// folders once, and every Firefox started later, by the test or by pellory,
// inherits the rest.
void prepareEnvironment() {
    // Debian installs firefox-esr.desktop under /usr/share, which a narrowed
    // XDG_DATA_DIRS would hide from GIO.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    else if (!dataDirs.split(':').contains("/usr/share"))
        qputenv("XDG_DATA_DIRS", dataDirs + ":/usr/share");
#ifdef PELLORY_FIREFOX_ON_WAYLAND
    // Firefox as a Wayland client of the session's KWin, not through Xwayland.
    qputenv("MOZ_ENABLE_WAYLAND", "1");
#endif
    // The profile's profiles.ini names its default with Default=1, as before
    // Firefox kept a profile per installation; this keeps Firefox to it.
    qputenv("MOZ_LEGACY_PROFILES", "1");
    // A killed browser is expected here, not a crash to report.
    qputenv("MOZ_CRASHREPORTER_DISABLE", "1");
}

} // namespace

int main(int argc, char** argv) {
    prepareEnvironment();
    // Firefox leaves the process that started it (pellory, which ends); as
    // subreaper this test keeps every browser below itself and ends them all.
    if (!pellory::test::ProcessTree::adoptOrphans())
        std::fprintf(stderr, "warning: cannot become the subreaper of launched browsers\n");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef PELLORY_FIREFOX_ON_WAYLAND
    // The test reads KWin through its scripts and D-Bus: no window of its own.
    QCoreApplication application(argc, argv);
#else
    QGuiApplication application(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
