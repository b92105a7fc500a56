#pragma once

#include "platform/AnalyticsSink.h"
#include "platform/AppLauncher.h"
#include "platform/BrowserAccessProbe.h"
#include "platform/Clock.h"
#include "platform/HotkeyService.h"
#include "platform/LoginItem.h"
#include "platform/PlatformProfile.h"
#include "platform/Scheduler.h"
#include "platform/ScreenSource.h"
#include "platform/ScriptRunner.h"
#include "platform/SleepWakeSource.h"
#include "platform/WindowServer.h"

#include <QString>
#include <iostream>
#include <ostream>

namespace pellory {

/** The Linux desktop profile, one instance for the whole process. */
const PlatformProfile& defaultPlatformProfile();
/** A probe that finds no browser installed, for callers that do not ask about browsers. */
BrowserAccessProbe& noBrowserAccessProbe();

/**
 * Everything the store needs from the platform. The referenced objects must
 * outlive the store and every restore it started (the delayed window work uses
 * them); the application entry passes the real implementations, tests pass fakes.
 */
struct StoreEnvironment {
    /** The per-user application-support directory; the store's files live in its "Pellory" folder. */
    QString applicationSupportDirectory;
    Clock& clock;
    Scheduler& scheduler;
    ScreenSource& screenSource;
    SleepWakeSource& sleepWakeSource;
    HotkeyService& hotkeyService;
    LoginItem& loginItem;
    WindowServer& windowServer;
    AppLauncher& appLauncher;
    ScriptRunner& scriptRunner;
    AnalyticsSink& analyticsSink;
    /** Supported browsers, capture-warning browsers and the other platform constants. */
    const PlatformProfile& profile = defaultPlatformProfile();
    /** How the permission monitor finds out whether browser tabs can be read. */
    BrowserAccessProbe& browserAccessProbe = noBrowserAccessProbe();
    /** Where the hotkey manager writes its failure lines. */
    std::ostream& diagnostics = std::cout;
};

} // namespace pellory
