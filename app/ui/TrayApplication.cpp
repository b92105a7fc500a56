#include "app/ui/TrayApplication.h"

#include "app/ui/IconProvider.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuBarPanel.h"
#include "platform/OwnWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pellory {

namespace {

// A click on the tray icon while the panel is open first closes the panel (a click outside a
// popup), then arrives as an activation; within this time it must not open the panel again.
constexpr qint64 reopenGuardMs = 300;

} // namespace

TrayApplication::TrayApplication(ViewContext context, QObject* parent) : QObject(parent), m_context(context) {}

MenuBarPanel* TrayApplication::panel() {
    if (!m_panel) {
        m_panel = new MenuBarPanel(m_context.store);
        connect(m_panel, &MenuBarPanel::settingsRequested, this, &TrayApplication::openMainWindow);
        connect(m_panel, &MenuBarPanel::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        connect(m_panel, &MenuBarPanel::hidden, this, [this] { m_sincePanelHid.start(); });
        if (m_context.ownWindows && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            m_panel->placeThrough(*m_context.ownWindows);
    }
    return m_panel;
}

TrayApplication::~TrayApplication() {
    delete m_trayMenu;
    delete m_panel;
    delete m_mainWindow.data();
}

void TrayApplication::start() {
    // GNOME's top bar shows no tray icons: the session's own button opens the panel
    // instead. Once a button comes, closing the window no longer ends the application.
    const auto togglePanelAt = [this](QPoint at) {
        if (m_panel && m_panel->isVisible())
            m_panel->hide();
        else
            panel()->popUp(QRect(at, QSize(1, 1)));
    };
    const auto keepRunning = [] { QApplication::setQuitOnLastWindowClosed(false); };
    if (m_context.ownWindows && m_context.ownWindows->offerPanelButton(togglePanelAt, keepRunning)) {
        QApplication::setQuitOnLastWindowClosed(false);
        return;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Nothing else would let the user reach the application: the window is the application.
        QApplication::setQuitOnLastWindowClosed(true);
        openMainWindow();
        return;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    m_tray =
        new QSystemTrayIcon(IconProvider::icon(QStringLiteral("rectangle.3.group.bubble"), Qt::white), this);
    m_tray->setToolTip(QStringLiteral("Pellory"));
    m_trayMenu = new QMenu;
    QMenu* menu = m_trayMenu;
    connect(menu->addAction(QStringLiteral("Settings")), &QAction::triggered, this,
            &TrayApplication::openMainWindow);
    connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            togglePanel();
    });
    m_tray->show();
}

MainWindow* TrayApplication::mainWindow() {
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow(m_context);
    }
    return m_mainWindow;
}

void TrayApplication::openMainWindow() {
    MainWindow* window = mainWindow();
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void TrayApplication::togglePanel() {
    if (m_panel && m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    if (m_sincePanelHid.isValid() && m_sincePanelHid.elapsed() < reopenGuardMs)
        return;
    panel()->popUp(panelAnchor());
}

QRect TrayApplication::panelAnchor() const {
    // A tray host reached over D-Bus (StatusNotifierItem) is asked to open the panel with the
    // pointer on the icon, but Qt tells neither where the icon is nor where the click was.
    if (const QRect icon = m_tray ? m_tray->geometry() : QRect(); icon.isValid())
        return icon;
    if (m_context.ownWindows) {
        if (const std::optional<QPoint> pointer = m_context.ownWindows->pointerPosition())
            return QRect(*pointer, QSize(1, 1));
    }
    return {};
}

} // namespace pellory
