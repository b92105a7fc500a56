/*
 * Renders named scenes of the interface over fake platform services and saves each as an image.
 * runScreenshotScene() maps a name to a scene function, which fills a World, opens the real
 * widgets in front of a gradient window, lets the event loop run and then captures an area. The
 * order inside a scene matters: fakes and states are set before the store starts, and the store
 * exists before any view is built on it. The result is 0 for success, 1 for a failed scene or
 * save, and 2 for an unknown name.
 */
#include "tests/unit/ui/ScreenshotScenes.h"

#include "app/ui/DarkGroupBox.h"
#include "app/ui/DetailView.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuBarPanel.h"
#include "app/ui/TrayApplication.h"
#include "model/WorkspaceJson.h"
#include "observers/PermissionMonitor.h"
#include "store/WorkspaceStore.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>
#include <memory>

namespace pellory::test {

namespace {

/** A quiet gradient behind the scene, standing in for a desktop wallpaper. */
class Wallpaper : public QWidget {
public:
    // A top-level window without a frame, kept at the bottom so that the widgets under test stay
    // in front of it.
    Wallpaper() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Runs from the top left to the bottom right corner of the current size, so it fits
        // whatever geometry a scene sets.
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0x3b, 0x4d, 0x6b));
        gradient.setColorAt(1, QColor(0x6b, 0x4a, 0x5e));
        painter.fillRect(rect(), gradient);
    }
};

WorkspaceState workspace(const QString& name, int windows, int displays, bool armed, const QString& accent) {
    WorkspaceState state = sampleWorkspace(name, windows);
    state.accentHex = accent;
    state.displaySignature.displays.resize(static_cast<size_t>(displays));
    // The summary is set apart from the display list, so the two have to be kept in step here: two
    // names for two displays, one name otherwise.
    state.displaySignature.summary = displays == 2
                                         ? QStringLiteral("DELL U2720Q 1920.0x1080.0 + HDMI-1 1920.0x1080.0")
                                         : QStringLiteral("DELL U2720Q 1920.0x1080.0");
    // An armed workspace has its rules enabled except those for a disconnected display; an unarmed
    // one has them all disabled.
    for (AutomationRule& rule : state.automationRules)
        rule.isEnabled = armed && rule.kind != AutomationTriggerKind::displayDisconnected;
    return state;
}

// The count may be at most 8, the length of both lists, because they are indexed without a check.
std::vector<WorkspaceState> manyWorkspaces(int count) {
    const QStringList names = {QStringLiteral("Deep Work"), QStringLiteral("Research"),
                               QStringLiteral("Meetings"),  QStringLiteral("Design Review with a long name"),
                               QStringLiteral("Writing"),   QStringLiteral("Evening"),
                               QStringLiteral("Music"),     QStringLiteral("Admin")};
    const QStringList accents = {QStringLiteral("#5B8CFF"), QStringLiteral("#FF7A59"),
                                 QStringLiteral("#3DDC97"), QStringLiteral("#C77DFF"),
                                 QStringLiteral(""),        QStringLiteral("#FFC857"),
                                 QStringLiteral("#5B8CFF"), QStringLiteral("#FF5D8F")};
    std::vector<WorkspaceState> states;
    // Varies the cards by plain arithmetic, so repeated runs give the same picture. For i = 3 the
    // window count is 1 + 15 % 14 = 2, with two displays and the rules off; for i = 4 it is 1 + 20
    // % 14 = 7, with one display and the rules on.
    for (int i = 0; i < count; ++i)
        states.push_back(workspace(names[i], 1 + (i * 5) % 14, i % 3 == 0 ? 2 : 1, i % 2 == 0, accents[i]));
    return states;
}

/** A whole interface over fakes, its files in a temporary folder. */
struct World : FakePlatform {
    // Declared before the store, so it is destroyed after it: the folder is removed once the store
    // is gone. The fakes in the base class outlive both.
    QTemporaryDir root;
    std::unique_ptr<WorkspaceStore> store;

    // Writes the states to share/Pellory/states.json and then builds the store over the share
    // folder, so the states reach it through its file and not through a setter.
    void start(const std::vector<WorkspaceState>& states) {
        const QString support = root.filePath(QStringLiteral("share"));
        const QString folder = QDir(support).filePath(QStringLiteral("Pellory"));
        // Opening a file for writing does not create its folders, so the path is made first.
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("states.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(WorkspaceJson::encodeStates(states));
        // Flushes the data, so the file is complete before the store is constructed.
        file.close();
        store = std::make_unique<WorkspaceStore>(environment(support));
    }

    // Call start() first: the store pointer is null until then and is dereferenced here.
    ViewContext context() { return ViewContext{*store, screens, time}; }
};

// Waits in a nested event loop, so painting, timers and window events go on meanwhile. A plain
// sleep would hold them all up.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/** What the screen shows in `area`; the widget's own rendering where the platform has no screen. */
QImage capture(QWidget* widget, const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        // Window 0 stands for the whole screen, so the grab includes the wallpaper and anything
        // else visible in the area.
        const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (!shot.isNull())
            return shot.toImage();
    }
    // This route ignores the area: the image has the widget's own size, without margin or
    // wallpaper.
    return widget->grab().toImage();
}

int panelScene(int workspaces, bool captureRow, const QString& out) {
    World world;
    world.start(manyWorkspaces(workspaces));
    Wallpaper wallpaper;
    wallpaper.setGeometry(1400, 0, 520, 700);
    wallpaper.show();
    // Created after the world and therefore destroyed before it, so the store outlives the panel.
    MenuBarPanel panel(*world.store);
    if (captureRow) {
        panel.setShowingQuickCapture(true, false);
        panel.setQuickCaptureName(QStringLiteral("Morning standup"));
    }
    // As if the tray icon sat near the top right of the first monitor.
    panel.popUp(QRect(1740, 2, 22, 22));
    settle(700);
    // Read after the wait, when the panel has its final place and size. The margin of 24 pixels
    // lets some wallpaper show around it.
    const QRect area = panel.frameGeometry().adjusted(-24, -24, 24, 24);
    return capture(&panel, area).save(out) ? 0 : 1;
}

// Combines the permission state, the display setup, the scroll position and the two texts for an
// accessibility problem. The defaults give a running automation with neither text.
int mainWindowScene(bool granted, bool twoDisplays, const QString& out, bool pausedBottom = false,
                    std::optional<QString> unavailable = std::nullopt, const QString& problem = {}) {
    World world;
    world.windowServer.trusted = granted;
    world.windowServer.untrustedText = problem;
    // Without the grant the two browsers get different states, not running and unreadable, so the
    // sidebar of one picture covers both.
    world.browserAccess.accessByBrowser[QStringLiteral("firefox-esr")] =
        granted ? BrowserAccess::readable : BrowserAccess::notRunning;
    if (!granted)
        world.browserAccess.accessByBrowser[QStringLiteral("google-chrome")] = BrowserAccess::unreadable;
    std::vector<WorkspaceState> states = manyWorkspaces(5);
    if (twoDisplays) {
        WorkspaceState desk = sampleWorkspace(QStringLiteral("Two Screens"), 12);
        // The first three windows get fixed frames. The second starts at x = 2000, beyond the 1920
        // pixels of the first display named in the summary, so it falls on the second one.
        desk.windows[0].frame = {80, 60, 1200, 900};
        desk.windows[1].frame = {2000, 100, 1700, 900};
        desk.windows[2].frame = {900, 300, 900, 700};
        desk.displaySignature.summary = QStringLiteral("DELL U2720Q 1920.0x1080.0 + HDMI-1 1920.0x1080.0");
        desk.displaySignature.displays[1].originY = 0;
        // Goes in front of the five others, making it the first workspace in the list.
        states.insert(states.begin(), desk);
        // The current screen is a single one of 2560 by 1440, unlike the saved pair of 1920 by
        // 1080, so the saved and current layouts differ.
        world.screens.screenList = {{1001u, QStringLiteral("DELL U2720Q"), QRectF(0, 0, 2560, 1440), 1.0}};
    } else {
        world.screens.screenList = {{1001u, QStringLiteral("DELL U2720Q"), QRectF(0, 0, 1920, 1080), 1.0}};
    }
    world.start(states);
    // Possible only after start(), which creates the store, and done before the window is built so
    // that it opens in the paused state.
    if (pausedBottom)
        world.store->setAutomationEnabled(false);
    Wallpaper wallpaper;
    wallpaper.setGeometry(0, 0, 1240, 900);
    wallpaper.show();
    ViewContext context = world.context();
    // Set before the window is constructed, since the context is handed over in its constructor.
    context.windowControlUnavailable = unavailable;
    MainWindow window(context);
    window.resize(1100, 780);
    window.move(60, 40);
    window.show();
    // The window needs its layout before the scrolling below, which depends on the positions and
    // heights of its contents.
    settle(600);
    if (twoDisplays) {
        // The layouts are the point of this scene: bring them into view.
        for (DarkGroupBox* box : window.findChildren<DarkGroupBox*>()) {
            if (box->title() == QStringLiteral("DISPLAY LAYOUT")) {
                if (auto* scroll = window.detailView()->findChild<QScrollArea*>())
                    scroll->ensureWidgetVisible(box, 0, 0);
            }
        }
    }
    if (pausedBottom) {
        // The full content height lies past the last reachable position, so the scroll area stops
        // at its bottom end.
        if (auto* scroll = window.detailView()->findChild<QScrollArea*>())
            scroll->ensureVisible(0, scroll->widget()->height(), 0, 0);
    }
    // Gives the scrolled view time to repaint before the capture.
    settle(400);
    const QRect area = window.frameGeometry().adjusted(-16, -16, 16, 16);
    return capture(&window, area).save(out) ? 0 : 1;
}

/**
 * The real path: a tray (trayer) on the desktop, the application's icon in it, a click on the
 * icon, and the panel that opens under it.
 */
int trayScene(const QString& out) {
    QProcess tray;
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false")});
    // Without a tray there is nothing to click, so the scene ends before any window is opened and
    // saves no image.
    if (!tray.waitForStarted(3000)) {
        std::cerr << "trayer did not start\n";
        return 1;
    }
    // Gives the tray time to set itself up before the application looks for one.
    settle(1200);
    World world;
    world.start(manyWorkspaces(4));
    Wallpaper wallpaper;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The top 32 pixels are left to the tray, matching the height passed to it. On a screen 1920
    // wide, right() is 1919, so the wallpaper starts at x = 1219.
    wallpaper.setGeometry(screen.right() - 700, 32, 700, 600);
    wallpaper.show();
    TrayApplication application(world.context());
    application.start();
    settle(1200);
    int status = 0;
    if (!application.hasTrayIcon()) {
        std::cerr << "no system tray\n";
        status = 1;
    } else {
        // Click the middle of the tray (the only icon in it).
        const QPoint click(screen.right() - 16, 16);
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(click.x()),
                           QString::number(click.y()), QStringLiteral("click"), QStringLiteral("1")});
        // execute() returns when xdotool has ended, but the click itself is handled here, once the
        // event loop runs.
        settle(900);
        if (!application.panel()->isVisible()) {
            std::cerr << "the panel did not open\n";
            status = 1;
        }
    }
    // One pixel wider than the wallpaper, so that it reaches the last screen column: 1219 plus 701
    // ends at 1919. The image is taken even if a check above failed, and then shows the state at
    // that moment.
    const QRect area(screen.right() - 700, 0, 701, 560);
    const bool saved = capture(application.panel(), area).save(out);
    // The pointer still rests on the icon, so this click needs no move. It comes after the
    // capture, which has to show the open panel.
    if (status == 0) {
        // A second click on the icon closes the panel again (and must not reopen it).
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        settle(900);
        if (application.panel()->isVisible()) {
            std::cerr << "a second click did not close the panel\n";
            status = 1;
        }
    }
    // Asks the tray to quit and waits up to two seconds for it to do so.
    tray.terminate();
    tray.waitForFinished(2000);
    // A failed save gives 1 whatever the checks found.
    return saved ? status : 1;
}

} // namespace

// Has to list the same names as the comparisons in runScreenshotScene(), which prints this list
// when a name is unknown.
QStringList screenshotSceneNames() {
    return {QStringLiteral("panel-empty"),   QStringLiteral("panel-three"),
            QStringLiteral("panel-eight"),   QStringLiteral("panel-capture"),
            QStringLiteral("main-missing"),  QStringLiteral("main-unavailable"),
            QStringLiteral("main-granted"),  QStringLiteral("main-extension-off"),
            QStringLiteral("editor-two-displays"),
            QStringLiteral("editor-paused"), QStringLiteral("tray-click")};
}

// Names are compared exactly, including case. The returned status tells a failed scene, 1, from a
// name that matches nothing, 2.
int runScreenshotScene(const QString& name, const QString& outputPath) {
    if (name == QStringLiteral("panel-empty"))
        return panelScene(0, false, outputPath);
    if (name == QStringLiteral("panel-three"))
        return panelScene(3, false, outputPath);
    if (name == QStringLiteral("panel-eight"))
        return panelScene(8, false, outputPath);
    if (name == QStringLiteral("panel-capture"))
        return panelScene(3, true, outputPath);
    if (name == QStringLiteral("main-missing"))
        return mainWindowScene(false, false, outputPath);
    if (name == QStringLiteral("main-unavailable"))
        return mainWindowScene(false, false, outputPath, false,
                               QStringLiteral("this Wayland session's compositor is not KWin"));
    if (name == QStringLiteral("main-extension-off"))
        return mainWindowScene(false, false, outputPath, false, std::nullopt,
                               QStringLiteral("Pellory's GNOME Shell extension is installed but not enabled: capture "
                                              "or restore once to enable it, then log out and back in once"));
    if (name == QStringLiteral("main-granted"))
        return mainWindowScene(true, false, outputPath);
    if (name == QStringLiteral("editor-two-displays"))
        return mainWindowScene(true, true, outputPath);
    if (name == QStringLiteral("tray-click"))
        return trayScene(outputPath);
    if (name == QStringLiteral("editor-paused"))
        return mainWindowScene(true, false, outputPath, true);
    std::cerr << "unknown scene " << name.toStdString()
              << "; known: " << screenshotSceneNames().join(QStringLiteral(", ")).toStdString() << "\n";
    return 2;
}

} // namespace pellory::test
