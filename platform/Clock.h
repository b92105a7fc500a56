#pragma once

#include <QDateTime>

namespace pellory {

/** Source of the current time. Tests substitute a virtual clock. */
class Clock {
public:
    virtual ~Clock() = default;
    /** The current moment in UTC, with millisecond precision. Thread-safe. */
    virtual QDateTime now() const = 0;
};

} // namespace pellory
