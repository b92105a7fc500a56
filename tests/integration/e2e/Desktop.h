#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellory::test {

/** What a finished `pellory` process left: its exit status and its two output streams. */
struct CommandResult {
    int status = -1;
    QString out;
    QString err;
};

/** Runs the pellory binary with `arguments` and waits for it (failing the test on a hang). */
CommandResult pellory(const QStringList& arguments,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));
/** As pellory(), in the test's environment as changed by `adjust`. */
CommandResult pelloryWith(const std::function<void(QProcessEnvironment&)>& adjust,
                          const QStringList& arguments,
                          std::chrono::milliseconds timeout = std::chrono::seconds(60));

/** Runs a command of the test's own making (xrandr, xdotool, ...); true on exit status 0. */
bool sh(const QString& command);

/** Polls `condition` every 20 ms until it holds or `timeout` passes; returns its last value. */
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

/** One pellory-test-client process; ready once all its windows are mapped. Killed by the destructor. */
class Client {
public:
    /** `wmClass` is "instance,Class"; `geometries` one "WxH+X+Y" per window; `extra` more options. */
    Client(const QString& wmClass, const QString& title, const QStringList& geometries,
           const QStringList& extra = {});
    ~Client();
    const std::vector<unsigned>& windows() const { return m_windows; }
    void kill();

private:
    QProcess m_process;
    std::vector<unsigned> m_windows;
};

/** `pellory` without arguments, running as the instance until the destructor stops it. */
class Instance {
public:
    Instance();
    ~Instance();
    /** Whether it answers commands. */
    bool isReady() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }
    /** Stops it with SIGTERM; its exit status. */
    int stop();

private:
    QProcess m_process;
    bool m_ready = false;
};

/** The test's own view of the X server through plain xcb, independent of the code under test. */
class Probe {
public:
    Probe();
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool isConnected() const;
    /** Client geometry in root coordinates grown by _NET_FRAME_EXTENTS. */
    std::optional<QRect> outerFrame(unsigned window);
    /** _NET_CLIENT_LIST_STACKING, front first. */
    std::vector<unsigned> stackingFrontFirst();
    /** The managed windows whose WM_CLASS class is `wmClass`. */
    std::vector<unsigned> windowsOfClass(const QString& wmClass);
    /** Waits until the manager lists every window with its frame extents. */
    bool waitForManaged(const std::vector<unsigned>& windows);
    /** Marked minimised (_NET_WM_STATE_HIDDEN) by the manager. */
    bool isMinimised(unsigned window);
    /** Mapped with every ancestor: on the screen unless covered. */
    bool isViewable(unsigned window);
    /** _NET_WM_DESKTOP of a window, or of the root's _NET_CURRENT_DESKTOP when `window` is 0. */
    std::optional<unsigned> desktop(unsigned window = 0);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/** `windows` in the order the stacking lists them, front first. */
std::vector<unsigned> relativeStacking(Probe& probe, const std::vector<unsigned>& windows);

/** Moves and resizes a window's frame through the window manager (wmctrl), somewhere else. */
bool moveWindow(unsigned window, const QRect& frame);

/** The saved workspaces as states.json holds them now. */
QByteArray readStates();
bool writeStates(const QByteArray& bytes);

} // namespace pellory::test
