/*
 * Lays out one display layout as a column: a header line, a summary held to two lines, and a
 * wrapping row of chips. Everything is built once in the constructor from the values passed in.
 * The chip pointers kept there serve only to read the shown texts back, and the Qt parent
 * hierarchy owns the widgets.
 */
#include "app/ui/DisplayLayoutRow.h"

#include "app/ui/Chip.h"
#include "app/ui/FlowLayout.h"
#include "app/ui/Theme.h"
#include "app/ui/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace pellory {

namespace {

// Drops the fraction instead of rounding, so 1727.9 becomes "1727".
QString truncated(double value) {
    return QString::number(static_cast<qlonglong>(std::trunc(value)));
}

} // namespace

// "Built-in Retina Display" at 1728 by 1117 becomes "Built-in Retina 1728×1117". A one-word name
// is used whole. Two spaces in a row produce an empty word, which counts as one of the two.
QString DisplayLayoutRow::shortDisplayLabel(const DisplayDescriptor& display) {
    const QStringList words = display.name.split(u' ');
    return QStringList(words.mid(0, 2)).join(u' ') + u' ' + truncated(display.width) + u'×' +
           truncated(display.height);
}

DisplayLayoutRow::DisplayLayoutRow(const QString& title, const QString& summary,
                                   const std::vector<DisplayDescriptor>& displays,
                                   std::optional<bool> matchesSaved, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        makeLabel(title.toUpper(), Theme::font(10, Theme::Weight::semibold, 1.2), Theme::tertiaryText()));
    // Three cases: no value means there is no comparison to show, and m_badge stays null;
    // otherwise true gives a green badge and false an orange one.
    if (matchesSaved) {
        const QColor tone = *matchesSaved ? Theme::green() : Theme::orange();
        Chip::Style style{Theme::font(10, Theme::Weight::medium),
                          Theme::withOpacity(tone, 0.9),
                          Theme::withOpacity(tone, 0.12),
                          QColor(),
                          1.0,
                          -1,
                          6,
                          2};
        m_badge = new Chip(*matchesSaved ? QStringLiteral("Match") : QStringLiteral("Different"), style);
        header->addWidget(m_badge);
    }
    // The stretch pushes the display count to the right edge, whether or not there is a badge.
    header->addStretch(1);
    header->addWidget(makeLabel(QString::number(displays.size()), Theme::font(10, Theme::Weight::medium),
                                Theme::tertiaryText()));
    column->addLayout(header);

    QLabel* summaryLabel = makeLabel(summary, Theme::font(12), Theme::secondaryText());
    summaryLabel->setWordWrap(true);
    // Caps the wrapped text at two lines plus two pixels. A longer summary is cut there, which is
    // why the tooltip carries it in full.
    summaryLabel->setMaximumHeight(2 * summaryLabel->fontMetrics().lineSpacing() + 2);
    summaryLabel->setToolTip(summary);
    column->addWidget(summaryLabel);

    // Without displays the container is left out altogether, so the column adds no spacing for an
    // empty row.
    if (!displays.empty()) {
        // Many displays wrap onto a second line rather than widening the editor.
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(chips, 6);
        const Chip::Style style{
            Theme::font(10), Theme::tertiaryText(), Theme::white(0.04), Theme::white(0.08), 1.0, 5, 8, 4};
        for (const DisplayDescriptor& display : displays) {
            auto* chip = new Chip(shortDisplayLabel(display), style);
            // Appended in the order of the displays, which is the order chipTexts() reports.
            m_chips.append(chip);
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
}

// Tells a missing badge from one with text, so a caller can check that no comparison was made.
std::optional<QString> DisplayLayoutRow::badgeText() const {
    return m_badge ? std::optional<QString>(m_badge->text()) : std::nullopt;
}

QStringList DisplayLayoutRow::chipTexts() const {
    QStringList texts;
    for (const Chip* chip : m_chips)
        texts.append(chip->text());
    return texts;
}

} // namespace pellory
