/*
 * Supplies the colours and fonts of the interface from values fixed in code. Translucent shades go
 * through withOpacity(), so the surface beneath them shows through. Both font builders share one
 * weight mapping, and captionFont() is just a preset of font().
 */
#include "app/ui/Theme.h"

namespace pellory::Theme {

namespace {

// There is no default case, so a compiler with switch warnings on can point out a Weight added
// without a mapping; regular and unlisted values end at Normal.
QFont::Weight qtWeight(Weight weight) {
    switch (weight) {
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::regular:
        break;
    }
    return QFont::Normal;
}

} // namespace

QColor controlBackground() {
    return QColor(0x1e, 0x1e, 0x20);
}

const QColor& card() {
    static const QColor value = withOpacity(controlBackground(), 0.6);
    return value;
}

QColor windowBackground() {
    return QColor(0x26, 0x26, 0x29);
}
QColor sidebarBackground() {
    return QColor(0x1f, 0x1f, 0x22);
}

QColor primaryText() {
    return QColor(255, 255, 255);
}
QColor secondaryText() {
    return white(0.55);
}
QColor tertiaryText() {
    return white(0.30);
}

QColor red() {
    return QColor(0xff, 0x45, 0x3a);
}
QColor orange() {
    return QColor(0xff, 0x9f, 0x0a);
}
QColor green() {
    return QColor(0x32, 0xd7, 0x4b);
}
QColor blue() {
    return QColor(0x0a, 0x84, 0xff);
}
QColor accent() {
    return blue();
}

// The colour is taken by value, so the caller's own stays as it was. Alpha is replaced, not
// multiplied: white(0.5) passed with 0.5 stays at 0.5 rather than falling to 0.25.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor white(double opacity) {
    return withOpacity(QColor(255, 255, 255), opacity);
}

QFont font(int pixelSize, Weight weight, double tracking) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // The condensed faces of DejaVu Sans are about as wide as the system font the sizes were
    // chosen for; the regular ones would crowd the 340 px panel.
    f.setStretch(QFont::SemiCondensed);
    f.setPixelSize(pixelSize);
    f.setWeight(qtWeight(weight));
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QFont monospaceFont(int pixelSize, Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // The hint steers Qt to another fixed-pitch family if this one is not installed.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    f.setWeight(qtWeight(weight));
    return f;
}

QFont captionFont() {
    return font(10);
}

} // namespace pellory::Theme
