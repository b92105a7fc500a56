#pragma once

#include "model/DisplayDescriptor.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;

namespace pellory {

class Chip;

/** One display layout: title, optional match badge, display count, summary and a chip per display. */
class DisplayLayoutRow : public QWidget {
    Q_OBJECT
public:
    DisplayLayoutRow(const QString& title, const QString& summary,
                     const std::vector<DisplayDescriptor>& displays, std::optional<bool> matchesSaved,
                     QWidget* parent = nullptr);

    /** The first two space-separated words of the name, then " <width>×<height>" (truncated). */
    static QString shortDisplayLabel(const DisplayDescriptor& display);

    /** The badge text ("Match", "Different"), none when no badge is shown. */
    std::optional<QString> badgeText() const;
    QStringList chipTexts() const;

private:
    Chip* m_badge = nullptr;
    QList<Chip*> m_chips;
};

} // namespace pellory
