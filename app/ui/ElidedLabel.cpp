/*
 * Paints one line of plain text, cut with an ellipsis to the width at hand, while text() keeps the
 * full string.
 */
#include "app/ui/ElidedLabel.h"

#include <QPainter>

namespace pellory {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // A text narrower than "Mm…" asks only for its own width.
    return QSize(
        std::min(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(QStringLiteral("Mm…"))),
        metrics.height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    // Elided anew on each paint, so a label that grows shows more of its text again.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace pellory
