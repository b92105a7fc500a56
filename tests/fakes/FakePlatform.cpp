/*
 * Gathers the test's fakes into the one StoreEnvironment a store is built from.
 */
#include "tests/fakes/FakePlatform.h"

namespace pellory::test {

StoreEnvironment FakePlatform::environment(const QString& applicationSupportDirectory) {
    // The list is positional, and time fills two neighbouring places, so both read the same
    // virtual time; a new entry must keep this order.
    return StoreEnvironment{applicationSupportDirectory,
                            time,
                            time,
                            screens,
                            sleepWake,
                            hotkeys,
                            loginItem,
                            windowServer,
                            launcher,
                            scripts,
                            analytics,
                            profile,
                            browserAccess,
                            diagnostics};
}

} // namespace pellory::test
