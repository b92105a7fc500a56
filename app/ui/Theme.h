#pragma once

#include <QColor>
#include <QFont>

namespace pellory::Theme {

/** The dark control background every surface is tinted from. */
QColor controlBackground();
/** controlBackground() at 60 %: the editor's icon tile. Computed once. */
const QColor& card();
/** Window and panel backgrounds. */
QColor windowBackground();
QColor sidebarBackground();

/** The three levels of label colour: full-strength, dimmer, dimmest. */
QColor primaryText();
QColor secondaryText();
QColor tertiaryText();

/** Named colours of the dark appearance. */
QColor red();
QColor orange();
QColor green();
QColor blue();
QColor accent();

/** `color` with its alpha replaced by `opacity` (0..1). */
QColor withOpacity(QColor color, double opacity);
/** White at `opacity`. */
QColor white(double opacity);

enum class Weight { regular, medium, semibold, bold };

/** The interface font: sizes are pixel sizes; `tracking` is extra space between letters in pixels. */
QFont font(int pixelSize, Weight weight = Weight::regular, double tracking = 0);
/** The monospaced design of font(). */
QFont monospaceFont(int pixelSize, Weight weight = Weight::regular);
/** The caption text style. */
QFont captionFont();

} // namespace pellory::Theme
