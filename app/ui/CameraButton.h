#pragma once

#include <QAbstractButton>

namespace pellory {

/** The quick-capture button: a camera on a faint 36 × 36 tile; half opacity while disabled. */
class CameraButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CameraButton(QWidget* parent = nullptr);

    /** The opacity the button is drawn at. */
    double drawnOpacity() const { return isEnabled() ? 1.0 : 0.5; }

    QSize sizeHint() const override { return QSize(36, 36); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellory
