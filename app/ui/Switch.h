#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace pellory {

/** An on/off toggle switch; the knob slides over 0.15 s. Drawn at half opacity while disabled. */
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(34, 20); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    void animateKnob();

    QVariantAnimation* m_knob; // 0 = off .. 1 = on
};

} // namespace pellory
