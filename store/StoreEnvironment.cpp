/*
 * Provides the fallback profile and browser probe as function-local statics, built on first call
 * and shared by all callers, so the returned references stay valid until static destruction.
 */
#include "store/StoreEnvironment.h"

namespace pellory {

namespace {

class NoBrowserAccess : public BrowserAccessProbe {
public:
    BrowserAccess access(const QString&) override { return BrowserAccess::notInstalled; }
};

} // namespace

const PlatformProfile& defaultPlatformProfile() {
    static const PlatformProfile profile = PlatformProfile::linuxDesktop();
    return profile;
}

BrowserAccessProbe& noBrowserAccessProbe() {
    static NoBrowserAccess probe;
    return probe;
}

} // namespace pellory
