/*
 * Draws a rounded translucent panel that stacks a label above a content layout which callers fill
 * themselves. The label slot starts with the text title and can be handed to another widget, while
 * the text title lives on as the source of title().
 */
#include "app/ui/DarkGroupBox.h"

#include "app/ui/Theme.h"
#include "app/ui/Widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellory {

DarkGroupBox::DarkGroupBox(const QString& title, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)),
      m_title(makeLabel(title, Theme::font(10, Theme::Weight::semibold, 1.5), Theme::tertiaryText())),
      m_label(m_title), m_content(new QVBoxLayout) {
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(10);
    m_layout->addWidget(m_title, 0, Qt::AlignLeft);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    m_layout->addLayout(m_content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString DarkGroupBox::title() const {
    return m_title->text();
}

void DarkGroupBox::setTitle(const QString& title) {
    m_title->setText(title);
}

void DarkGroupBox::setLabelWidget(QWidget* label) {
    m_layout->replaceWidget(m_label, label);
    m_layout->setAlignment(label, Qt::AlignLeft);
    // An earlier custom label is deleted, but the text title is just hidden, since title() and
    // setTitle() still use it.
    if (m_label != m_title)
        delete m_label;
    else
        m_title->hide();
    m_label = label;
}

void DarkGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1 px outline on pixel centres, so it stays sharp and inside
    // the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Theme::withOpacity(Theme::controlBackground(), 0.4));
    painter.setPen(QPen(Theme::white(0.08), 1));
    painter.drawPath(shape);
}

} // namespace pellory
