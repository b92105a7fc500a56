#pragma once

#include <QWidget>
#include <functional>

namespace pellory {

class SecondaryButton;

/** One line of the permission checklist: status icon, title and state, reason, action button. */
class PermissionStatusRow : public QWidget {
    Q_OBJECT
public:
    PermissionStatusRow(const QString& title, const QString& subtitle, bool isGranted,
                        const QString& statusLabel, const QString& actionTitle, std::function<void()> action,
                        QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isGranted() const { return m_granted; }
    QString statusLabel() const { return m_statusLabel; }
    SecondaryButton* actionButton() const { return m_button; }

private:
    QString m_title;
    bool m_granted;
    QString m_statusLabel;
    SecondaryButton* m_button;
};

} // namespace pellory
