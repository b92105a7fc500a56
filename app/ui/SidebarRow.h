#pragma once

#include "model/WorkspaceState.h"

#include <QWidget>

namespace pellory {

/**
 * One workspace in the sidebar: symbol, name, "<apps> apps · <windows> windows", a bolt when a
 * trigger is armed; selected rows are lightened and marked with the accent colour on the
 * leading edge. The whole row is the hit area.
 */
class SidebarRow : public QWidget {
    Q_OBJECT
public:
    SidebarRow(const WorkspaceState& state, bool isSelected, QWidget* parent = nullptr);

    const WorkspaceState& state() const { return m_state; }
    bool isSelected() const { return m_selected; }
    /** "<appCount> apps · <window count> windows", never singular. */
    QString countsText() const;
    bool showsBolt() const;
    /** The selection bar's colour: the workspace accent, else the system accent. */
    QColor accentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WorkspaceState m_state;
    bool m_selected;
};

} // namespace pellory
