#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace pellory {

/**
 * A titled group on a faint rounded panel: the label in small tracked capitals (written in
 * capitals by the caller), then the content, both leading-aligned, 16 px inside the panel.
 */
class DarkGroupBox : public QWidget {
    Q_OBJECT
public:
    explicit DarkGroupBox(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    /** Replaces the text label with a custom label widget (owned by the box). */
    void setLabelWidget(QWidget* label);
    /** Where the caller adds the content. */
    QVBoxLayout* contentLayout() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QLabel* m_title;
    QWidget* m_label;
    QVBoxLayout* m_content;
};

} // namespace pellory
