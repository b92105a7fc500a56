/*
 * Builds the table of browser identifiers and related constants for each of two desktop platforms,
 * and answers lookups against whichever table it is called on. The two static builders each return
 * a self-contained value; the const lookups scan that value's lists from the front and change
 * nothing. Support and permission rows are separate lists, so a browser can be in one and absent
 * from the other.
 */
#include "platform/PlatformProfile.h"

#include "platform/AppId.h"

namespace pellory {

namespace {

// Fixes the reading kind to tabTemplate, so an entry that needs another kind has to be written out
// in full, as the arcFixed one is.
SupportedBrowser templated(const char* identifier, const char* tabPhrase) {
    return {QString::fromLatin1(identifier), ReadingScriptKind::tabTemplate, QString::fromLatin1(tabPhrase)};
}

} // namespace

// The result points into this profile's own vector: it is valid only while the profile lives and
// the list is not changed, so don't call this on a temporary and keep the pointer.
const SupportedBrowser* PlatformProfile::supportedBrowser(const QString& bundleIdentifier) const {
    for (const SupportedBrowser& browser : supportedBrowsers) {
        if (browser.bundleIdentifier == bundleIdentifier)
            return &browser;
    }
    return nullptr;
}

bool PlatformProfile::isSupportedBrowser(const QString& bundleIdentifier) const {
    return supportedBrowser(bundleIdentifier) != nullptr;
}

// Matches against every identifier of a row, so "firefox-esr" finds the Linux Firefox row although
// "firefox" is listed first. The pointer has the same lifetime limits as the one from
// supportedBrowser().
const PermissionBrowser* PlatformProfile::permissionBrowser(const QString& bundleIdentifier) const {
    for (const PermissionBrowser& browser : permissionBrowsers) {
        if (browser.bundleIdentifiers.contains(bundleIdentifier))
            return &browser;
    }
    return nullptr;
}

// Goes by the permission rows, not the supported list: on Linux "firefox-esr" gives "Firefox",
// while "chromium" is supported but has no row and gives nullopt.
std::optional<QString> PlatformProfile::applicationName(const QString& bundleIdentifier) const {
    if (const PermissionBrowser* browser = permissionBrowser(bundleIdentifier))
        return browser->applicationName;
    return std::nullopt;
}

PlatformProfile PlatformProfile::original() {
    PlatformProfile profile;
    profile.supportedBrowsers = {
        templated("com.apple.Safari", "current tab"),
        templated("com.apple.SafariTechnologyPreview", "current tab"),
        templated("com.google.Chrome", "active tab"),
        templated("com.google.Chrome.canary", "active tab"),
        templated("com.microsoft.edgemac", "active tab"),
        templated("com.brave.Browser", "active tab"),
        templated("org.chromium.Chromium", "active tab"),
        {QStringLiteral("company.thebrowser.Browser"), ReadingScriptKind::arcFixed,
         QStringLiteral("active tab")},
    };
    profile.ownBundleIdentifier = QStringLiteral("com.pellory.Pellory");
    profile.fileManagerBundleIdentifier = QStringLiteral("com.apple.finder");
    profile.permissionBrowsers = {
        {{QStringLiteral("com.apple.Safari")},
         QStringLiteral("Safari"),
         QStringLiteral("Safari Control"),
         QStringLiteral("Needed to capture and reopen Safari URLs")},
        {{QStringLiteral("com.google.Chrome")},
         QStringLiteral("Google Chrome"),
         QStringLiteral("Chrome Control"),
         QStringLiteral("Needed to capture and reopen Chrome URLs")},
    };
    profile.captureWarningBrowsers = {QStringLiteral("com.apple.Safari"),
                                      QStringLiteral("com.google.Chrome")};
    return profile;
}

PlatformProfile PlatformProfile::linuxDesktop() {
    // The tab phrases only shape the script text; the script bridge reads the
    // session files of both browser families and ignores them.
    PlatformProfile profile;
    // Lookups compare whole identifiers, so each packaging of Firefox needs an entry of its own.
    profile.supportedBrowsers = {
        templated("firefox", "current tab"),
        templated("firefox-esr", "current tab"),
        templated("org.mozilla.firefox", "current tab"),
        templated("google-chrome", "active tab"),
        templated("chromium", "active tab"),
        templated("microsoft-edge", "active tab"),
        templated("brave-browser", "active tab"),
    };
    // What every backend names Pellory's own windows after: they declare this id on X11 and as their
    // Wayland app id, and the installed desktop entry carries it.
    profile.ownBundleIdentifier = appId();
    // Desktop icons are windows of type "desktop", which the window list leaves out already.
    profile.fileManagerBundleIdentifier = std::nullopt;
    // Order inside a row matters: the first installed identifier represents it, so "firefox" wins
    // over "firefox-esr" when both are present.
    profile.permissionBrowsers = {
        {{QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox")},
         QStringLiteral("Firefox"),
         QStringLiteral("Firefox Control"),
         QStringLiteral("Needed to capture and reopen Firefox URLs")},
        {{QStringLiteral("google-chrome")},
         QStringLiteral("Google Chrome"),
         QStringLiteral("Chrome Control"),
         QStringLiteral("Needed to capture and reopen Chrome URLs")},
    };
    // Holds the same four identifiers as the permission rows above, but nothing links the lists: a
    // packaging added there must be added here too if it should warn.
    profile.captureWarningBrowsers = {QStringLiteral("firefox"), QStringLiteral("firefox-esr"),
                                      QStringLiteral("org.mozilla.firefox"), QStringLiteral("google-chrome")};
    return profile;
}

} // namespace pellory
