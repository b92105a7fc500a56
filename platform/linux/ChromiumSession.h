#pragma once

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
 * initial state was never completed. Commands after a damaged one are
 * ignored, as the browser does. Safe on any input.
 */
std::optional<QStringList> selectedTabURLs(const QByteArray& file);

} // namespace pellory::ChromiumSession
