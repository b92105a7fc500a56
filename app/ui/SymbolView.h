#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace pellory {

/** One tinted symbol image, sized like text of a given font size and centred in its frame. */
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, int fontPixelSize, const QColor& color, QWidget* parent = nullptr);

    QString symbolName() const { return m_name; }
    void setSymbolName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    /** A fixed frame width (0: as wide as the symbol). */
    void setFrameWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_symbolSize;
    QColor m_color;
    int m_frameWidth = 0;
};

} // namespace pellory
