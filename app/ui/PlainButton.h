#pragma once

#include <QAbstractButton>
#include <QColor>

namespace pellory {

/**
 * A button without chrome: a text or a symbol in one colour, with a pointing-hand cursor.
 * Hover brightens it a little; a disabled button draws at half opacity.
 */
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    /** A text button. */
    PlainButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    /** A symbol button of the given font size, centred in `frame`. */
    PlainButton(const QString& symbol, int fontPixelSize, const QColor& color, QSize frame,
                QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_symbolSize = 0;
    QColor m_color;
    QSize m_frame;
};

} // namespace pellory
