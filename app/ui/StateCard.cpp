/*
 * Paints a workspace as a clickable card with three rows: icon and corner text, name, and
 * statistics. Pointer and press events retarget two spring animations, whose steps schedule
 * repaints; paintEvent() turns their values into the hover colours and the press scale. sizeHint()
 * and paintEvent() calculate the row heights separately from the same helpers and constants, so a
 * layout change must be made in both. Clicks are reported through the QAbstractButton signals.
 */
#include "app/ui/StateCard.h"

#include "app/ui/IconProvider.h"
#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace pellory {

namespace {

constexpr int padding = 12;
constexpr int rowSpacing = 6;
constexpr int statsSpacing = 4;

QFont hintFont() {
    return Theme::monospaceFont(9, Theme::Weight::medium);
}
QFont countFont() {
    return Theme::font(10, Theme::Weight::medium);
}
QFont nameFont() {
    return Theme::font(14, Theme::Weight::semibold);
}
QFont statsFont() {
    return Theme::font(12);
}
QFont separatorFont() {
    return Theme::font(13);
}

int cardIconSize() {
    return IconProvider::symbolSize(14);
}
int boltSize() {
    return IconProvider::symbolSize(9);
}

// The chip adds 5 pixels to the left and right of the text and 2 above and below. Both the height
// calculation and the painting use this size.
QSize hintChipSize(const QString& text) {
    const QFontMetrics metrics(hintFont());
    return QSize(metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
}

// t is not clamped here. The spring can leave the range 0 to 1, so callers pass hoverProgress()
// and not the raw animation value.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    QColor result;
    result.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                   lerp(a.alphaF(), b.alphaF()));
    return result;
}

// A spring of response 0.2 s and damping 0.7 settles with a small overshoot; OutBack with a
// gentle amplitude looks the same at this size.
QVariantAnimation* makeSpring(QWidget* owner) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(220);
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(0.9);
    animation->setEasingCurve(curve);
    // Both ends are 0, so the card starts at rest, neither hovered nor pressed.
    animation->setStartValue(0.0);
    animation->setEndValue(0.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return animation;
}

double valueOf(const QVariantAnimation* animation) {
    const QVariant value = animation->currentValue();
    return value.isValid() ? value.toDouble() : 0.0;
}

} // namespace

StateCard::StateCard(const WorkspaceState& state, std::optional<QString> shortcutHint, QWidget* parent)
    : QAbstractButton(parent), m_state(state), m_shortcutHint(std::move(shortcutHint)),
      m_hover(makeSpring(this)), m_press(makeSpring(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(state.name);
    connect(this, &QAbstractButton::pressed, this, [this] { animateTo(m_press, 1.0); });
    connect(this, &QAbstractButton::released, this, [this] { animateTo(m_press, 0.0); });
}

// The shortcut hint takes the place of the app count, so a card shows one or the other.
QString StateCard::cornerText() const {
    return m_shortcutHint ? *m_shortcutHint : QString::number(m_state.appCount());
}

QString StateCard::windowsText() const {
    return QStringLiteral("%1 windows").arg(m_state.windows.size());
}

std::optional<QString> StateCard::displaysText() const {
    const size_t count = m_state.displaySignature.displays.size();
    // A single display is not worth a mention: 0 or 1 gives no text, 2 gives "2 displays".
    if (count < 2)
        return std::nullopt;
    return QStringLiteral("%1 displays").arg(count);
}

bool StateCard::showsBolt() const {
    return !m_state.enabledAutomationRules().empty();
}

QSize StateCard::sizeHint() const {
    // The top row is as tall as its tallest item, and which corner item counts depends on whether
    // there is a hint. Padding and gaps add 12 + 6 + 6 + 12 = 36 pixels to the three row heights.
    const int topRow = std::max(cardIconSize(), m_shortcutHint ? hintChipSize(*m_shortcutHint).height()
                                                               : QFontMetrics(countFont()).height());
    const int name = QFontMetrics(nameFont()).height();
    const int stats = std::max(QFontMetrics(statsFont()).height(), boltSize());
    return QSize(140, padding + topRow + rowSpacing + name + rowSpacing + stats + padding);
}

QSize StateCard::minimumSizeHint() const {
    // Leaves 10 pixels of content between the paddings, 34 in all. The height is not reduced,
    // since the rows do not wrap or shrink.
    return QSize(10 + 2 * padding, sizeHint().height());
}

void StateCard::animateTo(QVariantAnimation* animation, double target) {
    // Taken before the end points change, so a reversal continues from the visible state. If the
    // pointer leaves at 0.6, the fade runs from 0.6 to 0.
    const double from = valueOf(animation);
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(target);
    animation->start();
}

double StateCard::hoverProgress() const {
    // OutBack runs slightly past its target, above 1 on entry and below 0 on leaving. Unclamped,
    // mix() could then produce a colour channel or alpha outside the valid range.
    return std::clamp(valueOf(m_hover), 0.0, 1.0);
}

double StateCard::scale() const {
    // A full press gives 0.98. The overshoot is kept here, so the card dips just below 0.98 on a
    // press and rises just above 1.0 on a release before it settles.
    return 1.0 - 0.02 * valueOf(m_press);
}

void StateCard::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    animateTo(m_hover, 1.0);
    QAbstractButton::enterEvent(event);
}

void StateCard::leaveEvent(QEvent* event) {
    m_hovering = false;
    animateTo(m_hover, 0.0);
    QAbstractButton::leaveEvent(event);
}

void StateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin, scaling and moving back makes the card shrink evenly around
    // its middle; scaling alone would pull it towards the top-left corner. At 0.98 a 140-pixel
    // card loses 1.4 pixels on each side. Everything drawn afterwards is scaled with it.
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);

    const double hover = hoverProgress();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, mix(Theme::white(0.04), Theme::white(0.08), hover));
    painter.setPen(QPen(mix(Theme::white(0.08), Theme::withOpacity(Theme::blue(), 0.8), hover), 1));
    painter.drawPath(shape);

    const QRect content = rect().adjusted(padding, padding, -padding, -padding);
    int y = content.top();

    // Top row: icon, then the hint chip (or app count) against the trailing edge.
    const QFontMetrics countMetrics(countFont());
    const int topRow = std::max(cardIconSize(), m_shortcutHint ? hintChipSize(*m_shortcutHint).height()
                                                               : countMetrics.height());
    painter.drawPixmap(
        QPointF(content.left(), y + (topRow - cardIconSize()) / 2.0),
        IconProvider::pixmap(m_state.icon, cardIconSize(), Theme::primaryText(), devicePixelRatioF()));
    if (m_shortcutHint) {
        const QSize chip = hintChipSize(*m_shortcutHint);
        // right() + 1 is the exclusive edge of the content, so the chip ends flush with it.
        const QRectF chipRect(content.right() + 1 - chip.width(), y + (topRow - chip.height()) / 2.0,
                              chip.width(), chip.height());
        QPainterPath chipShape;
        // The inset is half of the 0.5-pixel pen, which keeps the whole stroke within the chip's
        // rectangle.
        chipShape.addRoundedRect(chipRect.adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
        painter.fillPath(chipShape, Theme::white(0.06));
        painter.setPen(QPen(Theme::white(0.10), 0.5));
        painter.drawPath(chipShape);
        painter.setFont(hintFont());
        painter.setPen(Theme::tertiaryText());
        painter.drawText(chipRect, Qt::AlignCenter, *m_shortcutHint);
    } else {
        painter.setFont(countFont());
        painter.setPen(Theme::tertiaryText());
        painter.drawText(QRect(content.left(), y, content.width(), topRow), Qt::AlignRight | Qt::AlignVCenter,
                         cornerText());
    }
    y += topRow + rowSpacing;

    // Name, one line, truncated.
    const QFontMetrics nameMetrics(nameFont());
    painter.setFont(nameFont());
    painter.setPen(Theme::primaryText());
    painter.drawText(QRect(content.left(), y, content.width(), nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_state.name, Qt::ElideRight, content.width()));
    y += nameMetrics.height() + rowSpacing;

    // Stats row. The bolt keeps its place; the texts give way, the display count first.
    const QFontMetrics statsMetrics(statsFont());
    const int rowHeight = std::max(statsMetrics.height(), boltSize());
    int x = content.left();
    // Space for the bolt and its gap is set aside first. On a 140-pixel card the content is 116
    // wide, and the texts get that less boltSize() + 4.
    int room = content.width() - (showsBolt() ? boltSize() + statsSpacing : 0);
    // Draws one text at x and then advances the shared x and room, so the calls must follow the
    // visual order. With 116 pixels of room, a text 70 wide moves x by 74 and leaves 42.
    auto drawText = [&](const QString& text, const QFont& font) {
        const QFontMetrics metrics(font);
        // The previous text and its gap can push room below zero, so the width is floored at 0.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, room));
        const int width = metrics.horizontalAdvance(shown);
        painter.setFont(font);
        painter.setPen(Theme::tertiaryText());
        painter.drawText(QRect(x, y, width + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += width + statsSpacing;
        room -= width + statsSpacing;
    };
    drawText(windowsText(), statsFont());
    // A window count that fills the room leaves it at -4 after the gap. The separator is then
    // skipped with the display count, so no dot is left hanging.
    if (const std::optional<QString> displays = displaysText(); displays && room > 0) {
        drawText(QStringLiteral("·"), separatorFont());
        drawText(*displays, statsFont());
    }
    if (showsBolt()) {
        // x already includes the gap after the last text, so the bolt follows the texts and is not
        // pinned to the right edge. If the window count alone fills its room, the bolt ends
        // exactly at the content edge.
        painter.drawPixmap(QPointF(x, y + (rowHeight - boltSize()) / 2.0),
                           IconProvider::pixmap(QStringLiteral("bolt.fill"), boltSize(),
                                                Theme::tertiaryText(), devicePixelRatioF()));
    }
}

} // namespace pellory
