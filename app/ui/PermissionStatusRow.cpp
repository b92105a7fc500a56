/*
 * Builds one checklist line from values that are fixed at construction: an icon column, a
 * stretching text column and a button column. The granted flag picks the icon and its colour,
 * while the action title decides whether the button is enabled. Clicks go to the callback supplied
 * by the caller; the widget does not change its own state, so a new status needs a new row.
 */
#include "app/ui/PermissionStatusRow.h"

#include "app/ui/LineLimitedLabel.h"
#include "app/ui/SecondaryButton.h"
#include "app/ui/SymbolView.h"
#include "app/ui/Theme.h"
#include "app/ui/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellory {

PermissionStatusRow::PermissionStatusRow(const QString& title, const QString& subtitle, bool isGranted,
                                         const QString& statusLabel, const QString& actionTitle,
                                         std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_title(title), m_granted(isGranted), m_statusLabel(statusLabel),
      m_button(new SecondaryButton(actionTitle)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(10);

    auto* icon = new SymbolView(isGranted ? QStringLiteral("checkmark.circle.fill")
                                          : QStringLiteral("exclamationmark.circle.fill"),
                                14, isGranted ? Theme::green() : Theme::orange());
    icon->setContentsMargins(0, 1, 0, 0);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 1, 0, 0);
    iconColumn->addWidget(icon);
    // The stretch takes the spare height, which keeps the icon beside the title when the subtitle
    // wraps to a second line.
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    QLabel* titleLabel =
        makeElidedLabel(title, Theme::font(12, Theme::Weight::semibold), Theme::primaryText());
    QLabel* statusText =
        makeElidedLabel(statusLabel, Theme::font(11, Theme::Weight::medium), Theme::secondaryText());
    titleLabel->setToolTip(title);
    statusText->setToolTip(statusLabel);
    titleRow->addWidget(titleLabel);
    // The status label takes the leftover width, so it stays next to the title instead of being
    // pushed to the far edge.
    titleRow->addWidget(statusText, 1);
    texts->addLayout(titleRow);
    // Two lines at most; a longer reason (why window control is missing) ends in "…" and
    // shows whole as the tooltip.
    auto* subtitleLabel = new LineLimitedLabel(subtitle, 2);
    subtitleLabel->setFont(Theme::font(10));
    setLabelColor(subtitleLabel, Theme::secondaryText());
    subtitleLabel->setMinimumWidth(40);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);

    row->addSpacing(8);
    // "Unavailable" is the one action that cannot do anything.
    m_button->setEnabled(actionTitle != QStringLiteral("Unavailable"));
    // The callback is moved into the handler and lives as long as the connection. An empty one is
    // accepted and makes the click do nothing; calling it would throw std::bad_function_call.
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    auto* buttonColumn = new QVBoxLayout;
    // The button was created without a parent. Placing it in this widget's layout gives it one,
    // and with it an owner.
    buttonColumn->addWidget(m_button);
    buttonColumn->addStretch(1);
    row->addLayout(buttonColumn);
}

} // namespace pellory
