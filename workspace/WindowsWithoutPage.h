#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace pellory {

/** A browser's windows that a capture saved without the page they show. */
struct WindowsWithoutPage {
    QString appName;
    int windowCount = 0; ///< the browser's windows in the workspace
    int count = 0;       ///< how many of them have no saved page
    /** The titles of exactly those windows, when the pages' titles tell them apart; else empty. */
    QStringList titles;
    bool operator==(const WindowsWithoutPage&) const = default;

    /**
     * The windows of a browser (their titles, front to back) that got none of
     * its `pageCount` pages; nullopt when every window got one. A browser's
     * window is named after its page, so a window whose title begins with none
     * of `pageTitles` (each standing for one window) is one without its page.
     */
    static std::optional<WindowsWithoutPage> find(const QString& appName, const QStringList& windowTitles,
                                                  int pageCount, const QStringList& pageTitles);

    /** One line per window named, else one for the count: "<app> window “<title>” was saved without its page:
     * …". */
    QStringList describe() const;
};

} // namespace pellory
