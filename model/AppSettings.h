#pragma once

namespace pellory {

/** The persisted settings (settings.json). */
struct AppSettings {
    bool automationEnabled = true;
    bool operator==(const AppSettings&) const = default;
};

} // namespace pellory
