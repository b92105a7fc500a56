#pragma once

#include <QWidget>

namespace pellory {

/**
 * The dark heads-up surface behind the panel: a translucent near-black rounded rectangle with a
 * faint edge. Its window should be translucent (Qt::WA_TranslucentBackground) so the rounded
 * corners show the desktop; where no compositor runs the surface stays readable because it is
 * nearly opaque.
 */
class Backdrop : public QWidget {
    Q_OBJECT
public:
    explicit Backdrop(QWidget* parent = nullptr);

    double cornerRadius() const { return m_radius; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius = 12;
};

} // namespace pellory
