#pragma once

#include "model/RestoreBehavior.h"
#include "model/WorkspaceState.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QGridLayout;
class QLineEdit;
class QKeyEvent;
class QStackedWidget;
class QVBoxLayout;

namespace pellory {

class Backdrop;
class CameraButton;
class OwnWindows;
class PlainButton;
class StateCard;
class WorkspaceStore;

/**
 * The tray panel: capture the current setup under a name, restore one of the first six
 * workspaces by card or by Ctrl+1 … Ctrl+6 (list position, not shortcut number), open the main
 * window, quit. A frameless popup 340 px wide that sizes its height to its content.
 *
 * A Wayland client cannot place a popup that has no parent window, nor any window: there the
 * panel is a frameless tool window that the session places (see placeThrough()) and that closes
 * when it loses the keyboard, as the popup closes at a click outside.
 */
class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;
    static constexpr int maximumCards = 6;

    explicit MenuBarPanel(WorkspaceStore& store, QWidget* parent = nullptr);
    ~MenuBarPanel() override;

    bool isShowingQuickCapture() const { return m_showingQuickCapture; }
    void setShowingQuickCapture(bool showing, bool animated = true);
    QString quickCaptureName() const;
    void setQuickCaptureName(const QString& name);

    /** The keyboard hint shown on card `position` (1-based): the native text of Ctrl+digit. */
    static QString shortcutHint(int position);
    /** The cards currently shown, in order. */
    QList<StateCard*> cards() const;
    bool isShowingEmptyState() const;
    CameraButton* captureButton() const { return m_captureButton; }
    QLineEdit* nameField() const { return m_nameField; }

    /**
     * Restores the workspace at `position` (1 … 6) for Ctrl+digit when the list has one there.
     * Returns whether the key was used (then it must not be delivered again).
     */
    bool handleKey(const QKeyEvent& event);

    /**
     * From now on the session places the panel through `session` (its window must not have
     * been shown yet): for Qt on Wayland.
     */
    void placeThrough(OwnWindows& session);
    /** Where popUp(anchor) puts the panel's top-left corner. */
    QPoint placement(const QRect& anchor) const;
    /** Places the panel under (or beside) `anchor`, a rectangle in screen coordinates, and shows it. */
    void popUp(const QRect& anchor);

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();
    /** The panel closed (also when a click outside closed it). */
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildQuickCaptureRow();
    QWidget* buildEmptyState();
    QWidget* buildFooter();
    void rebuildCards();
    void capture();
    void restoreAt(int position);
    void updateCaptureButton();
    void installKeyMonitor();
    void removeKeyMonitor();
    void fitHeight();
    void placeWhenShown();

    WorkspaceStore& m_store;
    Backdrop* m_backdrop;
    QWidget* m_quickCaptureRow = nullptr;
    QLineEdit* m_nameField = nullptr;
    CameraButton* m_captureButton = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_cardGrid = nullptr;
    QGridLayout* m_cardLayout = nullptr;
    bool m_showingQuickCapture = false;
    bool m_keyMonitorInstalled = false;
    OwnWindows* m_session = nullptr;
    std::optional<QPoint> m_pendingPlacement; // until the session shows the window
    bool m_hadKeyboard = false;               // since shown
};

} // namespace pellory
