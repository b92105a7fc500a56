#pragma once

#include <QString>
#include <optional>

namespace pellory {

/** Starting the application at login. Main thread only. */
class LoginItem {
public:
    virtual ~LoginItem() = default;
    /** Whether the application is set to start at login. */
    virtual bool isEnabled() = 0;
    /** Turns starting at login on; the error's description on failure. */
    virtual std::optional<QString> enable() = 0;
    /** Turns starting at login off; the error's description on failure. */
    virtual std::optional<QString> disable() = 0;
};

} // namespace pellory
