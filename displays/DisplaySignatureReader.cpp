/*
 * Turns the platform's screens into a display signature: current() converts each screen with
 * descriptor(), then has summary() build the text from the collected displays. The summary thus
 * covers the same displays in the same order.
 */
#include "displays/DisplaySignatureReader.h"

#include <QLocale>
#include <QStringList>
#include <array>
#include <charconv>
#include <cmath>

namespace pellory::DisplaySignatureReader {

std::optional<DisplayDescriptor> descriptor(const ScreenInfo& screen) {
    if (!screen.displayId)
        return std::nullopt;
    DisplayDescriptor display;
    display.id = *screen.displayId;
    display.name = screen.name;
    display.width = screen.frame.width();
    display.height = screen.frame.height();
    display.originX = screen.frame.x();
    display.originY = screen.frame.y();
    // == rather than a bit comparison, so that an origin of -0.0 is primary too.
    display.isPrimary = display.originX == 0 && display.originY == 0;
    display.scaleFactor = screen.scaleFactor;
    return display;
}

QString formatNumber(double value) {
    // Fixed notation keeps large sizes free of exponents; to_chars gives the
    // shortest digits that read back as the same double.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    // Falls back to Qt's shortest form, which may use an exponent, should the digits not fit the
    // buffer.
    if (result.ec != std::errc{})
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // to_chars writes no terminating zero, so the length is taken from the end pointer it returns.
    QString text = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data()));
    // 1920 comes out as "1920" and becomes "1920.0", while 982.5 is kept; infinities and NaN get
    // no fraction.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString summary(const std::vector<DisplayDescriptor>& displays) {
    QStringList parts;
    for (const DisplayDescriptor& display : displays)
        parts << display.name + QLatin1Char(' ') + formatNumber(display.width) + QLatin1Char('x') +
                     formatNumber(display.height);
    const QString joined = parts.join(QStringLiteral(" + "));
    // Each part holds at least a space and an "x", so the joined text is empty only without
    // displays.
    return joined.isEmpty() ? QStringLiteral("No displays") : joined;
}

DisplaySignature current(ScreenSource& screens) {
    DisplaySignature signature;
    for (const ScreenInfo& screen : screens.screens()) {
        if (auto display = descriptor(screen))
            signature.displays.push_back(*display);
    }
    signature.summary = summary(signature.displays);
    return signature;
}

} // namespace pellory::DisplaySignatureReader
