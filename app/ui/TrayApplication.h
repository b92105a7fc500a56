#pragma once

#include "app/ui/ViewContext.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

class QMenu;
class QSystemTrayIcon;

namespace pellory {

class MainWindow;
class MenuBarPanel;

/**
 * The interface of the running application: a tray icon titled "Pellory" whose click opens and
 * closes the panel beside it (or beside the pointer, where the tray does not tell where its icon is), and the
 * single main window, opened (or brought forward) by the panel's "Settings". Where the session offers a button of
 * its own (GNOME's top bar) that button opens the panel instead of a tray icon. Without either the main window
 * opens at start and closing it quits.
 */
class TrayApplication : public QObject {
    Q_OBJECT
public:
    explicit TrayApplication(ViewContext context, QObject* parent = nullptr);
    ~TrayApplication() override;

    /** Shows the tray icon, or the main window when there is no tray. */
    void start();

    bool hasTrayIcon() const { return m_tray != nullptr; }
    /**
     * The panel, built on first use: most days it is opened a few times at
     * most, and until then its widgets, fonts and glyphs need no memory.
     */
    MenuBarPanel* panel();
    /** The main window, created on first use; there is never more than one. */
    MainWindow* mainWindow();
    /** Opens the main window or brings it forward. */
    void openMainWindow();
    /** Opens the panel when closed and closes it when open. */
    void togglePanel();

private:
    /** Where the tray icon is, else where the pointer is (the click was there), else invalid. */
    QRect panelAnchor() const;

    ViewContext m_context;
    MenuBarPanel* m_panel = nullptr;
    QPointer<MainWindow> m_mainWindow;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QElapsedTimer m_sincePanelHid;
};

} // namespace pellory
