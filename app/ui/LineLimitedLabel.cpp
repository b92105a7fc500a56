/*
 * Wraps and elides plain text in its own layout pass and paints the resulting lines itself. The
 * height, the tooltip and the painting all take their lines from shownLines(), so they agree for
 * the same width. The lines are not cached; each call lays the text out again.
 */
#include "app/ui/LineLimitedLabel.h"

#include <QPainter>
#include <QTextLayout>

namespace pellory {

// At least one line is allowed: with a limit of 0, the test for the last line in shownLines()
// would never match and the text would run on without limit.
LineLimitedLabel::LineLimitedLabel(const QString& text, int maximumLines, QWidget* parent)
    : QLabel(text, parent), m_maximumLines(std::max(1, maximumLines)) {
    setTextFormat(Qt::PlainText);
    // The ignored horizontal policy lets the parent layout choose the width regardless of the
    // text's length; the height then follows from that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList LineLimitedLabel::shownLines(int width, bool* cut) const {
    QStringList lines;
    if (cut)
        *cut = false;
    if (width <= 0 || text().isEmpty())
        return lines;
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 2 and a text of 50 characters, a second line that starts at 20 and holds
        // 22 ends at 42, so everything from 20 on is elided into it. If it ended at 50, it would
        // be kept as it is.
        if (lines.size() == m_maximumLines - 1 && line.textStart() + line.textLength() < text().size()) {
            // The last line allowed, with more text after it: it takes the rest, elided.
            lines.append(fontMetrics().elidedText(text().mid(line.textStart()), Qt::ElideRight, width));
            if (cut)
                *cut = true;
            break;
        }
        // Trimming drops the space at which the line was broken.
        lines.append(text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const {
    // An empty text still takes the height of one line.
    const auto lines = std::max<qsizetype>(1, shownLines(width).size());
    return static_cast<int>(lines) * fontMetrics().lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const {
    // Prefers the text's natural width up to 240; longer text is measured as wrapped at 240.
    const int width = std::min(fontMetrics().horizontalAdvance(text()), 240);
    return QSize(width, heightForWidth(width));
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("Mm…")), fontMetrics().lineSpacing());
}

// Whether text is cut depends on the width, so each resize decides again and clears the tooltip
// once everything fits.
void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    bool cut = false;
    shownLines(contentsRect().width(), &cut);
    setToolTip(cut ? text() : QString());
}

void LineLimitedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    int top = area.top();
    // Steps by the same line spacing heightForWidth() counts with, so the lines fill exactly the
    // height asked for.
    for (const QString& line : shownLines(area.width())) {
        painter.drawText(QRect(area.left(), top, area.width(), spacing),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += spacing;
    }
}

} // namespace pellory
