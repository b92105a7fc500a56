#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace pellory {

/** The primary call-to-action button: bold black text on a white rounded rectangle. */
class CTAButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CTAButton(const QString& text, QWidget* parent = nullptr);

    /** Opacity the button is drawn at once animations settle: 0.85 while pressed, 1.0 otherwise. */
    double targetOpacity() const { return isDown() ? 0.85 : 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_opacity;
};

} // namespace pellory
