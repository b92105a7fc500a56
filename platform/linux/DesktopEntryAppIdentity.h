#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/linux/DesktopEntryIndex.h"

#include <memory>

namespace pellory {

/**
 * Names a window's application from the installed desktop entries, first rule
 * that answers wins: the ids the window declares (on X11 _GTK_APPLICATION_ID,
 * then _KDE_NET_WM_DESKTOP_FILE); an entry whose StartupWMClass is the WM_CLASS
 * class, then the instance; an entry whose ID is the lower-cased class, then
 * instance; an entry whose Exec program is the owner's executable. Without an
 * entry a declared id, else the class, stands in (not installed).
 */
class DesktopEntryAppIdentity : public AppIdentityResolver {
public:
    /** Uses its own index of the XDG applications folders. */
    DesktopEntryAppIdentity();
    /** Uses `entries`, which must outlive the resolver. */
    explicit DesktopEntryAppIdentity(DesktopEntryIndex& entries);

    AppIdentity resolve(const WindowOwnerHints& hints) override;

private:
    std::unique_ptr<DesktopEntryIndex> m_ownEntries;
    DesktopEntryIndex& m_entries;
};

} // namespace pellory
