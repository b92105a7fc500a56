#pragma once

#include <QColor>
#include <QWidget>

namespace pellory {

/** A short text on a filled, outlined rounded rectangle or capsule (badges, hints, chips). */
class Chip : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QFont font;
        QColor text;
        QColor fill;
        QColor border; // invalid: no outline
        double borderWidth = 1.0;
        double radius = -1; // negative: a capsule
        int paddingX = 10;
        int paddingY = 5;
    };

    Chip(const QString& text, const Style& style, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const Style& style() const { return m_style; }
    void setStyle(const Style& style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Style m_style;
};

} // namespace pellory
