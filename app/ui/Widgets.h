#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;
class QLayout;

namespace pellory {

/** A text label in `font` and `color`. */
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
/** A one-line label that shortens its text with "…" when space runs out. */
QLabel* makeElidedLabel(const QString& text, const QFont& font, const QColor& color,
                        QWidget* parent = nullptr);
/** Recolours a label made by makeLabel(). */
void setLabelColor(QLabel* label, const QColor& color);
/** Removes every item of `layout`; its widgets are detached at once and deleted later. */
void clearLayout(QLayout* layout);

} // namespace pellory
