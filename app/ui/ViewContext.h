#pragma once

#include <QString>
#include <optional>

namespace pellory {

class Clock;
class OwnWindows;
class ScreenSource;
class WorkspaceStore;

/**
 * What the views read besides the store: the displays connected now, the time
 * of an edit, why window control is unavailable in this session, if it is, and
 * the session's help with placing Pellory's own windows.
 */
struct ViewContext {
    WorkspaceStore& store;
    ScreenSource& screens;
    const Clock& clock;
    std::optional<QString> windowControlUnavailable = std::nullopt;
    /** Where the panel is placed through the session rather than by Qt; none in tests. */
    OwnWindows* ownWindows = nullptr;
};

} // namespace pellory
