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
/** Recolours a label made by makeLabel(). */
void setLabelColor(QLabel* label, const QColor& color);
/** Removes and deletes every item (and its widgets) of `layout`. */
void clearLayout(QLayout* layout);

} // namespace pellory
