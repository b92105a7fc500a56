#pragma once

namespace pellory {

class Clock;
class ScreenSource;
class WorkspaceStore;

/** What the views read besides the store: the displays connected now and the time of an edit. */
struct ViewContext {
    WorkspaceStore& store;
    ScreenSource& screens;
    const Clock& clock;
};

} // namespace pellory
