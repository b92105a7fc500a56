#pragma once

#include <QString>

namespace pellory {

/** What the store found in states.json at start-up. */
struct StatesLoadReport {
    enum class Outcome {
        missing,     ///< no file yet: an empty list
        unreadable,  ///< the file exists but could not be read: an empty list
        tooLarge,    ///< the file is over the size bound: an empty list, the file never written over
        undecodable, ///< the content is not a valid list: an empty list, the file moved aside
        loaded       ///< the list was read
    };
    Outcome outcome = Outcome::missing;
    QString detail;         ///< why reading or decoding failed
    QString movedAsidePath; ///< where an undecodable file went (empty when moving it failed)
};

} // namespace pellory
