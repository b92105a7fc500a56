#pragma once

#include "platform/linux/SessionWindows.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

/** Reading Firefox's session store (the JSON inside recovery.jsonlz4). */
namespace pellory::FirefoxSession {

/**
 * One URL per open window, in the store's window order: the current history
 * entry of the window's selected tab. Windows without a readable entry are
 * skipped. nullopt when the text is not a session store (nor JSON whose
 * numbers fit a double), or one beyond any browser's size (more than 10,000
 * windows, 100,000 tabs in a window or entries in a tab, containers nested
 * more than 1,024 deep). One pass over the text, in memory for the URLs of
 * one window's tabs and one tab's entries.
 */
std::optional<QStringList> selectedTabURLs(const QByteArray& json);

/** selectedTabURLs() of a mozLz4 file's contents; nullopt when it does not decode. */
std::optional<QStringList> selectedTabURLsFromFile(const QByteArray& mozLz4File);

/**
 * As selectedTabURLs(), with each page's title and the number of windows the
 * store lists, those without a readable page included.
 */
std::optional<SessionWindows> windows(const QByteArray& json);

/** windows() of a mozLz4 file's contents; nullopt when it does not decode. */
std::optional<SessionWindows> windowsFromFile(const QByteArray& mozLz4File);

} // namespace pellory::FirefoxSession
