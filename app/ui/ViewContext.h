#pragma once

#include <QString>
#include <optional>

namespace pellory {

class Clock;
class ScreenSource;
class WorkspaceStore;

/**
 * What the views read besides the store: the displays connected now, the time
 * of an edit, and why window control is unavailable in this session, if it is.
 */
struct ViewContext {
    WorkspaceStore& store;
    ScreenSource& screens;
    const Clock& clock;
    std::optional<QString> windowControlUnavailable = std::nullopt;
};

} // namespace pellory
