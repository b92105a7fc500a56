/*
 * Turns stored colour text into a QColor in three steps: trim the ends to a view, scan that view
 * as hex into 64 bits, then split the low 24 bits into channels. Bad input has no error path; it
 * ends as some colour.
 */
#include "app/ui/ColorHex.h"

#include <cstdint>
#include <limits>

namespace pellory {

namespace {

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The result points into text, so text must outlive it. Letters beyond F survive the trim, and the
// scanner stops at them.
QStringView trimmedToAlphanumerics(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !text.at(end - 1).isLetterOrNumber())
        --end;
    return QStringView(text).mid(begin, end - begin);
}

// Behaves like the hex scanner stored colours were first written against: an optional 0x prefix,
// digits up to the first non-digit, and saturation (all bits set) when the value overflows.
std::uint64_t scanHex(QStringView text) {
    qsizetype i = 0;
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X') &&
        hexDigitValue(text.at(2)) >= 0)
        i = 2;
    std::uint64_t value = 0;
    bool overflowed = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text.at(i));
        if (digit < 0)
            break;
        // Tests before the shift, while the top four bits still show. Seventeen digits, a 1 and
        // sixteen zeros, saturate and come out white.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflowed = true;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return overflowed ? std::numeric_limits<std::uint64_t>::max() : value;
}

} // namespace

QColor colorFromHex(const QString& text) {
    const std::uint64_t value = scanHex(trimmedToAlphanumerics(text));
    // For 5B8CFF this gives 91, 140 and 255.
    const int red = static_cast<int>((value >> 16) & 0xFF);
    const int green = static_cast<int>((value >> 8) & 0xFF);
    const int blue = static_cast<int>(value & 0xFF);
    return QColor(red, green, blue);
}

} // namespace pellory
