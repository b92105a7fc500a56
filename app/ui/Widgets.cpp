/*
 * Creates coloured labels and empties layouts; both label makers set their colour through
 * setLabelColor(), so a later recolouring replaces the same palette roles.
 */
#include "app/ui/Widgets.h"

#include "app/ui/ElidedLabel.h"

#include <QLabel>
#include <QLayout>
#include <QLayoutItem>

namespace pellory {

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    setLabelColor(label, color);
    return label;
}

QLabel* makeElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new ElidedLabel(text, parent);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Later, not now: the widget may be the sender of the signal that led here.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // A nested layout is its own item, so the delete below destroys it too. It is emptied
        // first because a layout does not own its widgets.
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace pellory
