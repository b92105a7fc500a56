#pragma once

#include "model/DisplayDescriptor.h"

#include <QString>
#include <vector>

namespace pellory {

/** The displays connected at one moment, in the platform's screen order. */
struct DisplaySignature {
    QString summary;
    std::vector<DisplayDescriptor> displays;

    /** Whether the display sizes pair up within `tolerance` points (sizes only). */
    bool matchesLayout(const DisplaySignature& other, double tolerance) const;
    /** How closely `other` resembles this saved layout; 50 or more counts as a match. */
    double similarityScore(const DisplaySignature& other) const;

    bool operator==(const DisplaySignature&) const = default;
};

} // namespace pellory
