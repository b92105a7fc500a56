#pragma once

#include "platform/Clock.h"

namespace pellory {

/** The wall clock, in UTC. */
class SystemClock : public Clock {
public:
    QDateTime now() const override;
};

} // namespace pellory
