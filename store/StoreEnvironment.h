#pragma once

#include "platform/AnalyticsSink.h"
#include "platform/AppLauncher.h"
#include "platform/Clock.h"
#include "platform/HotkeyService.h"
#include "platform/LoginItem.h"
#include "platform/Scheduler.h"
#include "platform/ScreenSource.h"
#include "platform/ScriptRunner.h"
#include "platform/SleepWakeSource.h"
#include "platform/WindowServer.h"

#include <QString>

namespace pellory {

/**
 * Everything the store needs from the platform. The referenced objects must
 * outlive the store; the application entry passes the real implementations,
 * tests pass fakes.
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
};

} // namespace pellory
