#pragma once

#include <QWidget>

namespace pellory {

/** The workspace's symbol on a 64 × 64 rounded card tile. */
class IconTile : public QWidget {
    Q_OBJECT
public:
    explicit IconTile(QWidget* parent = nullptr);

    QString symbolName() const { return m_symbol; }
    /** An empty name shows the default symbol. */
    void setSymbolName(const QString& name);

    QSize sizeHint() const override { return QSize(64, 64); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

} // namespace pellory
