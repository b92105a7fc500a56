#pragma once

#include <QLabel>

namespace pellory {

/** A one-line label that may shrink below its text's width; what does not fit ends in "…". */
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellory
