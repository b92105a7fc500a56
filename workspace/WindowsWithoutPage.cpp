/*
 * Compares a browser's window count with its page count and names the windows left over only when
 * title matching yields exactly the missing number. describe() words that result for the user and
 * falls back to the bare counts when `titles` is empty.
 */
#include "workspace/WindowsWithoutPage.h"

#include <algorithm>

namespace pellory {

std::optional<WindowsWithoutPage> WindowsWithoutPage::find(const QString& appName,
                                                           const QStringList& windowTitles, int pageCount,
                                                           const QStringList& pageTitles) {
    // More pages than windows makes this negative, which counts as nothing missing.
    const int missing = int(windowTitles.size()) - pageCount;
    if (missing <= 0)
        return std::nullopt;
    WindowsWithoutPage result{appName, int(windowTitles.size()), missing, {}};
    QStringList unclaimed;
    for (const QString& title : pageTitles) {
        // Every string starts with the empty one, so an empty page title would claim an arbitrary
        // window.
        if (!title.isEmpty())
            unclaimed.push_back(title);
    }
    QStringList unmatched;
    for (const QString& window : windowTitles) {
        const auto page = std::find_if(unclaimed.begin(), unclaimed.end(),
                                       [&](const QString& title) { return window.startsWith(title); });
        // A page title is used up by its first match: two "News" windows and one "News" page leave
        // the second window unmatched.
        if (page != unclaimed.end())
            unclaimed.erase(page);
        else
            unmatched.push_back(window);
    }
    // Titles that change, or pages without one, leave more windows unmatched
    // than are missing: then which ones cannot be told.
    if (unmatched.size() == missing)
        result.titles = unmatched;
    return result;
}

QStringList WindowsWithoutPage::describe() const {
    const QString why = QStringLiteral("the browser had not recorded it yet");
    QStringList lines;
    // A single arg() call fills all three places, so a "%1" inside a window title stays as it is.
    for (const QString& title : titles)
        lines.push_back(QStringLiteral("%1 window \u201C%2\u201D was saved without its page: %3.")
                            .arg(appName, title, why));
    if (!lines.isEmpty())
        return lines;
    if (count == 1)
        return {QStringLiteral("1 of %1 %2 windows was saved without its page: %3.")
                    .arg(windowCount)
                    .arg(appName, why)};
    return {QStringLiteral("%1 of %2 %3 windows were saved without their pages: the browser had not recorded "
                           "them yet.")
                .arg(count)
                .arg(windowCount)
                .arg(appName)};
}

} // namespace pellory
