/*
 * Paints a workspace row by hand and reports a left press or a chosen "Delete" as signals. It
 * works on its own copy of the state and a fixed selection flag, so it neither selects nor deletes
 * anything itself; whoever receives the signals does that. The size hint and paintEvent() use the
 * same fonts, padding and 2-pixel text gap, and these have to stay in step or the texts no longer
 * fit.
 */
#include "app/ui/SidebarRow.h"

#include "app/ui/ColorHex.h"
#include "app/ui/IconProvider.h"
#include "app/ui/Theme.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace pellory {

namespace {

constexpr int paddingX = 12;
constexpr int paddingY = 8;
constexpr int spacing = 10;
// Width of the icon column. The icon is centred in it, so names start at the same x whatever the
// icon's own size.
constexpr int iconFrame = 24;

QFont nameFont() {
    return Theme::font(13, Theme::Weight::medium);
}
QFont countsFont() {
    return Theme::font(10);
}
int iconBox() {
    return IconProvider::symbolSize(14);
}
int boltBox() {
    return IconProvider::symbolSize(9);
}

} // namespace

SidebarRow::SidebarRow(const WorkspaceState& state, bool isSelected, QWidget* parent)
    : QWidget(parent), m_state(state), m_selected(isSelected) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The painted name may be elided, and the tooltip still gives it in full.
    setToolTip(state.name);
}

QString SidebarRow::countsText() const {
    return QString::number(m_state.appCount()) + QStringLiteral(" apps · ") +
           QString::number(m_state.windows.size()) + QStringLiteral(" windows");
}

bool SidebarRow::showsBolt() const {
    return !m_state.enabledAutomationRules().empty();
}

QColor SidebarRow::accentColor() const {
    // An empty accentHex means the workspace has no colour of its own, so it is not passed to
    // colorFromHex().
    return m_state.accentHex.isEmpty() ? Theme::accent() : colorFromHex(m_state.accentHex);
}

QSize SidebarRow::sizeHint() const {
    const int texts = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(countsFont()).height();
    // The taller of the text block and the icon sets the height, with 8 pixels of padding above
    // and below.
    return QSize(200, std::max(texts, iconBox()) + 2 * paddingY);
}

QSize SidebarRow::minimumSizeHint() const {
    return QSize(120, sizeHint().height());
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter.fillRect(rect(), Theme::white(0.06));
        painter.fillRect(QRect(0, 0, 3, height()), accentColor());
    }
    const QRect content = rect().adjusted(paddingX, paddingY, -paddingX, -paddingY);
    painter.drawPixmap(
        QPointF(content.left() + (iconFrame - iconBox()) / 2.0,
                content.top() + (content.height() - iconBox()) / 2.0),
        IconProvider::pixmap(m_state.icon, iconBox(), Theme::primaryText(), devicePixelRatioF()));

    // QRect::right() is the last column inside the rectangle, so adding 1 gives the exclusive
    // edge. In a 200-pixel row the content spans 12 to 188.
    int right = content.right() + 1;
    if (showsBolt()) {
        right -= boltBox();
        painter.drawPixmap(QPointF(right, content.top() + (content.height() - boltBox()) / 2.0),
                           IconProvider::pixmap(QStringLiteral("bolt.fill"), boltBox(),
                                                Theme::secondaryText(), devicePixelRatioF()));
        // The bolt and a gap are taken from the right before the text is measured, so a long name
        // is elided instead of running under the bolt.
        right -= spacing;
    }
    const int left = content.left() + iconFrame + spacing;
    // At 200 pixels without a bolt this is 188 - 46 = 142, and at the minimum width of 120 it is
    // 108 - 46 = 62. A row squeezed further would go negative, hence the floor of 0.
    const int textWidth = std::max(0, right - left);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics countsMetrics(countsFont());
    const int textsHeight = nameMetrics.height() + 2 + countsMetrics.height();
    // Name and counts are centred as one block, so they stay together when the row is taller than
    // its hint.
    int y = content.top() + (content.height() - textsHeight) / 2;
    painter.setFont(nameFont());
    painter.setPen(Theme::primaryText());
    painter.drawText(QRect(left, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_state.name, Qt::ElideRight, textWidth));
    y += nameMetrics.height() + 2;
    painter.setFont(countsFont());
    painter.setPen(Theme::secondaryText());
    painter.drawText(QRect(left, y, textWidth, countsMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     countsMetrics.elidedText(countsText(), Qt::ElideRight, textWidth));
}

void SidebarRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Emitted on the press, without waiting for the release. Other buttons go to the base
        // class.
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SidebarRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    // exec() blocks until the menu closes and returns null if it is dismissed, which does not
    // match the action, so nothing is emitted.
    if (menu.exec(event->globalPos()) == remove)
        Q_EMIT deleteRequested();
}

} // namespace pellory
