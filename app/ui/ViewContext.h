#pragma once

namespace pellory {

class Clock;
class PermissionMonitor;
class ScreenSource;
class WorkspaceStore;

/**
 * What the views read besides the store: the displays connected now, the time of an edit and
 * the permission states (the main window hides its checklist when there is no monitor).
 */
struct ViewContext {
    WorkspaceStore& store;
    ScreenSource& screens;
    const Clock& clock;
    PermissionMonitor* permissions = nullptr;
};

} // namespace pellory
