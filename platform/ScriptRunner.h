#pragma once

#include <QString>
#include <optional>

namespace pellory {

/** Runs a browser script; blocks until the browser answered. Any thread. */
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    /** The script's text result; nullopt on any failure or an empty result. */
    virtual std::optional<QString> run(const QString& source) = 0;
};

} // namespace pellory
