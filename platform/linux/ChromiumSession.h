#pragma once

#include "platform/linux/SessionWindows.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

/**
 * Reading a Chromium session file (SNSS: "SNSS", a 32-bit version, then
 * commands of a 16-bit little-endian size, a command id byte and a payload),
 * as the browser replays it at start-up.
 */
namespace pellory::ChromiumSession {

/**
 * One URL per normal browser window, oldest window first: the current
 * navigation of the window's selected tab. nullopt for a file that is not a
 * plain-text session file (wrong signature, encrypted version) or whose
 * initial state was never completed, and for a file past any browser's size
 * (more than 100,000 tabs, 10,000 windows or 1,000 navigations in a tab).
 * Commands after a damaged one are ignored, as the browser does. Safe on any
 * input, in time linear in its size.
 */
std::optional<QStringList> selectedTabURLs(const QByteArray& file);

/** As selectedTabURLs(), with the number of normal windows that have a tab (titles are left empty). */
std::optional<SessionWindows> windows(const QByteArray& file);

} // namespace pellory::ChromiumSession
