#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pellory {

/** How the tab URLs of a supported browser are read. */
enum class ReadingScriptKind {
    tabTemplate, ///< the shared reading template with the browser's tab phrase
    arcFixed,    ///< the fixed script of "company.thebrowser.Browser"
};

/** A browser whose tabs are read at capture and reopened at restore. */
struct SupportedBrowser {
    QString bundleIdentifier;
    ReadingScriptKind readingScript = ReadingScriptKind::tabTemplate;
    QString tabPhrase; ///< "current tab" or "active tab"
    bool operator==(const SupportedBrowser&) const = default;
};

/**
 * One browser row of the permission monitor. A row stands for the first of its
 * identifiers that is installed (the first one when none is), so that one row
 * covers the several packagings of the same browser.
 */
struct PermissionBrowser {
    QStringList bundleIdentifiers;
    QString applicationName; ///< the name a `tell application "…"` prompt script uses
    QString title;           ///< e.g. "Chrome Control"
    QString subtitle;        ///< e.g. "Needed to capture and reopen Chrome URLs"
    bool operator==(const PermissionBrowser&) const = default;
};

/** The constants that differ between desktop platforms, held in one value. */
struct PlatformProfile {
    std::vector<SupportedBrowser> supportedBrowsers;
    QString ownBundleIdentifier;
    /** Windows of this app are captured only while it is frontmost; none disables the rule. */
    std::optional<QString> fileManagerBundleIdentifier;
    std::vector<PermissionBrowser> permissionBrowsers;
    /** Browsers whose launch target without URLs makes the capture message warn. */
    QStringList captureWarningBrowsers;

    /** The supported browser with exactly this identifier (case-sensitive); nullptr otherwise. */
    const SupportedBrowser* supportedBrowser(const QString& bundleIdentifier) const;
    bool isSupportedBrowser(const QString& bundleIdentifier) const;
    /** The permission row listing this identifier; nullptr otherwise. */
    const PermissionBrowser* permissionBrowser(const QString& bundleIdentifier) const;
    /** The application name of the prompt table for this identifier; nullopt for any other. */
    std::optional<QString> applicationName(const QString& bundleIdentifier) const;

    /** The constants of the original desktop platform, kept to prove behaviour against its texts. */
    static PlatformProfile original();
    /** The constants the application runs with on the Linux desktop. */
    static PlatformProfile linuxDesktop();

    bool operator==(const PlatformProfile&) const = default;
};

} // namespace pellory
