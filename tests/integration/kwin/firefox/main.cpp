#include "ProcessTree.h"

#include <QCoreApplication>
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
    // Firefox as a Wayland client of the session's KWin, not through Xwayland.
    qputenv("MOZ_ENABLE_WAYLAND", "1");
    // The profile's profiles.ini names its default with Default=1; this keeps Firefox to it.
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
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
