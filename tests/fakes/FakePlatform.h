#pragma once

#include "platform/PlatformProfile.h"
#include "store/StoreEnvironment.h"
#include "tests/fakes/FakeAppLauncher.h"
#include "tests/fakes/FakeBrowserAccessProbe.h"
#include "tests/fakes/FakeHotkeyService.h"
#include "tests/fakes/FakeLoginItem.h"
#include "tests/fakes/FakeScreenSource.h"
#include "tests/fakes/FakeScriptRunner.h"
#include "tests/fakes/FakeSleepWakeSource.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/fakes/RecordingAnalyticsSink.h"
#include "tests/fakes/VirtualTime.h"

#include <QString>
#include <sstream>

namespace pellory::test {

/**
 * Every platform interface as a fake, all on one virtual time: the platform a
 * store, an interface or a command runs on in a test. Tests arrange the fakes
 * through the members; environment() hands all of them to a store, which must
 * be destroyed before this platform.
 */
class FakePlatform {
public:
    VirtualTime time;
    FakeScreenSource screens;
    FakeSleepWakeSource sleepWake;
    FakeHotkeyService hotkeys;
    FakeLoginItem loginItem;
    FakeWindowServer windowServer{&time};
    FakeAppLauncher launcher;
    FakeScriptRunner scripts;
    RecordingAnalyticsSink analytics;
    /** Finds no browser installed until a test says otherwise. */
    FakeBrowserAccessProbe browserAccess;
    PlatformProfile profile = PlatformProfile::linuxDesktop();
    /** The hotkey manager's failure lines, kept for the test rather than printed. */
    std::ostringstream diagnostics;

    /** The environment of a store whose files live in `applicationSupportDirectory`/Pellory. */
    StoreEnvironment environment(const QString& applicationSupportDirectory);
};

} // namespace pellory::test
