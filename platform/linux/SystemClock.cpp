/*
 * Supplies the current time from the system clock in UTC.
 */
#include "platform/linux/SystemClock.h"

namespace pellory {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

} // namespace pellory
