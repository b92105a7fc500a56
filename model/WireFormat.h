#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

namespace pellory::WireFormat {

/** "2024-05-01T09:30:00Z": UTC, whole seconds (the fraction is dropped, not rounded). */
QString formatTimestamp(const QDateTime& moment);
/**
 * Reads an internet date-time without a fraction of a second: "Z" or a
 * "+hh:mm"/"-hh:mm" offset. nullopt for any other form or an impossible date.
 */
std::optional<QDateTime> parseTimestamp(const QString& text);

/** 36 hexadecimal characters and hyphens, upper case, no braces. */
QString formatUuid(const QUuid& uuid);
/** The same text as Latin-1 characters, for writers that need no string of it. */
std::array<char, 36> uuidCharacters(const QUuid& uuid);
/** Reads the 36-character hyphenated form in either letter case; nullopt otherwise. */
std::optional<QUuid> parseUuid(const QString& text);

} // namespace pellory::WireFormat
