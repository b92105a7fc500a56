#pragma once

#include <QLabel>

namespace pellory {

/**
 * A word-wrapped label of at most `maximumLines` lines. Text that needs more
 * ends its last line in "…" rather than being cut off mid-sentence, and the
 * whole text is then its tooltip.
 */
class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    LineLimitedLabel(const QString& text, int maximumLines, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /** The lines shown at `width`, the last one elided when the text needs more. */
    QStringList shownLines(int width, bool* cut = nullptr) const;

    int m_maximumLines;
};

} // namespace pellory
