/*
 * Drives the end-to-end tests from outside the program: it starts the pellory binary and the test
 * clients as processes, then reads what the window manager made of their windows over an xcb
 * connection of its own. Display and folders come from the test process's environment, which the
 * children inherit unless pelloryWith() adjusts it. There is no event loop here, so process states
 * and output advance only inside QProcess's waitFor calls. Window changes arrive asynchronously,
 * which is why callers poll through waitUntil() instead of checking once.
 */
#include "Desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace pellory::test {

namespace {

using namespace std::chrono_literals;

// The environment variable overrides the path compiled in; an empty value counts as unset.
QString clientPath() {
    const QByteArray configured = qgetenv("PELLORY_TEST_CLIENT");
    return configured.isEmpty() ? QStringLiteral(PELLORY_TEST_CLIENT) : QString::fromLocal8Bit(configured);
}

QString dataFolder() {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Pellory"));
}

// xcb allocates replies with malloc, so they must go back through free, not delete. A null reply
// is fine to own, as unique_ptr skips the deleter for it.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> own(T* reply) {
    return Reply<T>(reply, &std::free);
}

} // namespace

CommandResult pellory(const QStringList& arguments, std::chrono::milliseconds timeout) {
    return pelloryWith({}, arguments, timeout);
}

CommandResult pelloryWith(const std::function<void(QProcessEnvironment&)>& adjust,
                          const QStringList& arguments, std::chrono::milliseconds timeout) {
    QProcess process;
    // An empty function, as pellory() passes, leaves the child with the inherited environment.
    // Otherwise a copy is adjusted, so the test process's own variables stay as they are.
    if (adjust) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        adjust(environment);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(PELLORY_BINARY), arguments);
    // Also false when the binary could not be started, so that case is reported with the same
    // message. The default result carries status -1.
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "pellory " << arguments.join(' ').toStdString() << " did not finish";
        return {};
    }
    // A crash becomes -1, which no test can confuse with an exit status the program chose.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

bool sh(const QString& command) {
    QProcess process;
    // The command's errors go straight to the test log, where they explain a false result.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    process.waitForFinished(30000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tried once more after the deadline, since it may have come true during
        // the last sleep. It is also tried before the first sleep, so a condition that already
        // holds costs no delay.
        if (timer.elapsed() > timeout.count())
            return condition();
        QThread::msleep(20);
    }
    return true;
}

// --- Client -----------------------------------------------------------------------

Client::Client(const QString& wmClass, const QString& title, const QStringList& geometries,
               const QStringList& extra) {
    QStringList arguments{"--class", wmClass,     "--title",
                          title,     "--windows", QString::number(geometries.size())};
    for (const QString& geometry : geometries)
        arguments << "--geometry" << geometry;
    arguments << extra;
    m_process.start(clientPath(), arguments);
    QElapsedTimer timer;
    timer.start();
    // Waiting in short slices until a whole line is there; a partial line would cut off window
    // ids.
    while (timer.elapsed() < 10000 && !m_process.canReadLine())
        m_process.waitForReadyRead(100);
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    // After a timeout the line is empty and value(0) gives an empty string, so silence ends here
    // too. m_windows then stays empty.
    if (words.value(0) != QLatin1String("ready")) {
        const bool running = m_process.state() != QProcess::NotRunning;
        ADD_FAILURE() << "test client did not come up: " << line.toStdString() << " ("
                      << (running ? "still running" : "exited with " + std::to_string(m_process.exitCode()))
                      << ", display " << qPrintable(qEnvironmentVariable("DISPLAY")) << "); it said: "
                      << m_process.readAllStandardError().toStdString();
        return;
    }
    // Word 0 is "ready" and the rest are decimal window ids: "ready 4194305 4194309" yields two
    // windows.
    for (qsizetype i = 1; i < words.size(); ++i)
        m_windows.push_back(words[i].toUInt());
}

Client::~Client() {
    kill();
}

void Client::kill() {
    // A test may kill the client before the destructor does; the second call then does nothing.
    // Waiting makes sure the process has ended on return.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

// --- Instance ---------------------------------------------------------------------

Instance::Instance() {
    // Forwarded output lands in the test log and needs nobody to read it while the instance runs.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(PELLORY_BINARY), {});
    const QString socket = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("pellory/command.sock");
    if (!m_process.waitForStarted())
        return;
    // Without an event loop the process's state only moves inside the waitFor calls.
    QElapsedTimer timer;
    timer.start();
    // The socket's appearance is taken as the sign that commands will be answered.
    // waitForFinished(20) serves as the pause between checks and notices an early exit.
    while (!QFileInfo::exists(socket) && timer.elapsed() < 30000) {
        if (m_process.waitForFinished(20))
            return; // it ended before it listened
    }
    m_ready = QFileInfo::exists(socket);
}

Instance::~Instance() {
    if (m_process.state() != QProcess::NotRunning)
        stop();
}

int Instance::stop() {
    // terminate() sends SIGTERM, so the exit status shows whether the program handled it: death by
    // the signal itself gives -1, as does a forced kill after 15 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        ADD_FAILURE() << "the instance did not stop on SIGTERM";
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

// --- Probe --------------------------------------------------------------------------

struct Probe::Private {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t stacking = 0;
    xcb_atom_t extents = 0;

    // The 0 lets the server create a missing atom, so a result of 0 means the request failed. Each
    // call is a round trip, which is why the two atoms used while polling are kept as fields.
    xcb_atom_t atom(const char* name) {
        auto reply =
            own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : 0;
    }

    // Reads any property of 32-bit items, window and atom lists included. A missing property, a
    // vanished window or another format gives an empty list. The request's length counts 4-byte
    // units, so up to 4096 values, but the reply's length is in bytes: four extents are 16 bytes,
    // and 16 / 4 = 4.
    std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        auto reply =
            own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
};

Probe::Probe() : d(std::make_unique<Private>()) {
    d->c = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an error object instead of null, so failure has to be asked for. The
    // root and atoms then stay 0, and isConnected() must be checked before any query.
    if (xcb_connection_has_error(d->c))
        return;
    d->root = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data->root;
    d->stacking = d->atom("_NET_CLIENT_LIST_STACKING");
    d->extents = d->atom("_NET_FRAME_EXTENTS");
}

Probe::~Probe() {
    if (d->c)
        xcb_disconnect(d->c);
}

bool Probe::isConnected() const {
    return d->c && !xcb_connection_has_error(d->c);
}

std::optional<QRect> Probe::outerFrame(unsigned window) {
    auto geometry = own(xcb_get_geometry_reply(d->c, xcb_get_geometry(d->c, window), nullptr));
    // A framed window's own position is relative to its frame, so its corner is translated to root
    // coordinates instead.
    auto origin = own(xcb_translate_coordinates_reply(
        d->c, xcb_translate_coordinates(d->c, window, d->root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    // The extents come as left, right, top, bottom. A 500x300 client at 105,130 with extents 5, 5,
    // 30, 5 gives a frame at 100,100 of 510x335. Without extents the borders count as zero, so
    // wait with waitForManaged() first.
    const std::vector<uint32_t> e = d->cardinals(window, d->extents, XCB_ATOM_CARDINAL);
    const int left = e.size() == 4 ? int(e[0]) : 0, right = e.size() == 4 ? int(e[1]) : 0;
    const int top = e.size() == 4 ? int(e[2]) : 0, bottom = e.size() == 4 ? int(e[3]) : 0;
    return QRect(origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                 geometry->height + top + bottom);
}

std::vector<unsigned> Probe::stackingFrontFirst() {
    // The property lists windows from bottom to top, hence the reversal.
    std::vector<uint32_t> list = d->cardinals(d->root, d->stacking, XCB_ATOM_WINDOW);
    return std::vector<unsigned>(list.rbegin(), list.rend());
}

std::vector<unsigned> Probe::windowsOfClass(const QString& wmClass) {
    std::vector<unsigned> found;
    for (unsigned window : stackingFrontFirst()) {
        auto reply = own(xcb_get_property_reply(
            d->c, xcb_get_property(d->c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        // A window may close between the listing and this request; it is then passed over.
        if (!reply)
            continue;
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        // WM_CLASS holds two strings, each ended by a zero byte: "pelloryalpha\0PelloryAlpha\0"
        // splits so that item 1 is the class.
        if (QString::fromUtf8(value.split('\0').value(1)) == wmClass)
            found.push_back(window);
    }
    return found;
}

bool Probe::waitForManaged(const std::vector<unsigned>& windows) {
    return waitUntil([&] {
        const std::vector<unsigned> stacking = stackingFrontFirst();
        for (unsigned window : windows) {
            // Being listed is not enough: the extents may be set later, and outerFrame() would
            // measure without borders until then.
            if (std::find(stacking.begin(), stacking.end(), window) == stacking.end() ||
                d->cardinals(window, d->extents, XCB_ATOM_CARDINAL).size() != 4)
                return false;
        }
        return true;
    });
}

bool Probe::isMinimised(unsigned window) {
    const std::vector<uint32_t> states = d->cardinals(window, d->atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), d->atom("_NET_WM_STATE_HIDDEN")) != states.end();
}

bool Probe::isViewable(unsigned window) {
    auto attributes =
        own(xcb_get_window_attributes_reply(d->c, xcb_get_window_attributes(d->c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<unsigned> Probe::desktop(unsigned window) {
    const std::vector<uint32_t> value =
        window == 0 ? d->cardinals(d->root, d->atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL)
                    : d->cardinals(window, d->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    // No value means the manager has not set the property, which differs from desktop 0.
    return value.empty() ? std::nullopt : std::optional<unsigned>(value.front());
}

// Windows the manager does not list are dropped, so the result can be shorter than `windows`, or
// empty.
std::vector<unsigned> relativeStacking(Probe& probe, const std::vector<unsigned>& windows) {
    std::vector<unsigned> order;
    for (unsigned window : probe.stackingFrontFirst()) {
        if (std::find(windows.begin(), windows.end(), window) != windows.end())
            order.push_back(window);
    }
    return order;
}

bool moveWindow(unsigned window, const QRect& frame) {
    // The leading 0 keeps the window's own gravity, and -i makes wmctrl take the window as a
    // number instead of a title. Success means the request was sent; the manager may carry it out
    // later.
    return sh(QStringLiteral("wmctrl -i -r %1 -e 0,%2,%3,%4,%5")
                  .arg(window)
                  .arg(frame.x())
                  .arg(frame.y())
                  .arg(frame.width())
                  .arg(frame.height()));
}

QByteArray readStates() {
    QFile file(QDir(dataFolder()).filePath(QStringLiteral("states.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeStates(const QByteArray& bytes) {
    // The folder may not exist yet when a test plants a file before pellory has run.
    QDir().mkpath(dataFolder());
    QFile file(QDir(dataFolder()).filePath(QStringLiteral("states.json")));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace pellory::test
