#pragma once

#include <QColor>
#include <QString>

namespace pellory {

/**
 * An opaque sRGB colour from hex text such as "#5B8CFF". Non-alphanumeric characters are trimmed
 * from both ends, hex digits are read from the start (an optional 0x prefix is accepted), and only
 * the low 24 bits of the value count: "FF5B8CFF" equals "5B8CFF", "FFF" is 0x000FFF, and text
 * with no leading hex digit gives black. Never fails.
 */
QColor colorFromHex(const QString& text);

} // namespace pellory
