/*
 * Turns the extension's answer, maps of loosely typed values, into a typed snapshot, and derives a
 * window's role, layer and owner hints from the stored fields. fromReply reads the maps through
 * small helpers that give a neutral value for a missing or unusable entry, so one bad field does
 * not cost the whole window; only a missing or zero id does.
 */
#include "platform/gnome/GnomeWindowList.h"

#include <algorithm>

namespace pellory {

namespace {

// Strict about the type: a number under this key gives an empty string, not its digits.
QString text(const QVariantMap& m, const char* key) {
    const QVariant v = m.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// The fallback covers both a missing key and a value that is not a bool.
bool flag(const QVariantMap& m, const char* key, bool fallback = false) {
    const QVariant v = m.value(QLatin1String(key));
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

int number(const QVariantMap& m, const char* key) {
    bool ok = false;
    const int value = m.value(QLatin1String(key)).toInt(&ok);
    return ok ? value : 0;
}

// Zero stands for a missing or unreadable id, and fromReply treats it as no window.
quint64 id(const QVariantMap& m, const char* key) {
    bool ok = false;
    const quint64 value = m.value(QLatin1String(key)).toULongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// An empty or unknown type counts as auxiliary too, so such a window is not regular.
bool GnomeWindow::isAuxiliary() const {
    return type != QLatin1String("normal") && type != QLatin1String("dialog") &&
           type != QLatin1String("utility");
}

bool GnomeWindow::isRegular() const {
    return !isAuxiliary() && !skipTaskbar;
}

// The order of the tests matters: a dock that is also marked above gets 20, not 3, while a normal
// window marked above gets 3 instead of 0. A utility window without the mark gets 8.
int GnomeWindow::layer() const {
    if (type == QLatin1String("dock"))
        return 20;
    if (type == QLatin1String("notification"))
        return 23;
    if (above)
        return 3;
    return type == QLatin1String("normal") || type == QLatin1String("dialog") ? 0 : 8;
}

WindowOwnerHints GnomeWindow::ownerHints() const {
    WindowOwnerHints hints;
    hints.pid = pid;
    // GNOME's own match first: it is the entry GNOME shows for the window.
    for (const QString& declared : {app, gtkApplicationId, sandboxedAppId}) {
        // Applications often declare the same id in several places; each id is kept once, at its
        // first position.
        if (!declared.isEmpty() && !hints.declaredIds.contains(declared))
            hints.declaredIds << declared;
    }
    if (xwayland) {
        hints.wmClass = wmClass;
        hints.wmInstance = wmInstance;
    } else if (!wmClass.isEmpty() && !hints.declaredIds.contains(wmClass)) {
        // Mutter reports a Wayland window's app id as its class.
        hints.declaredIds << wmClass;
    }
    return hints;
}

// The pointer leads into this snapshot's own list: it is null when no window matches, and must not
// be used after the snapshot is gone or its list has changed.
const GnomeWindow* GnomeWindowSnapshot::find(WindowId windowId) const {
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [&](const GnomeWindow& w) { return w.id == windowId; });
    return it == windows.end() ? nullptr : &*it;
}

GnomeWindowSnapshot GnomeWindowSnapshot::fromReply(const QVariantMap& info, const QList<QVariantMap>& windows) {
    GnomeWindowSnapshot snapshot;
    snapshot.origin = QPoint(number(info, "origin-x"), number(info, "origin-y"));
    // Left unset when the reply names no active window.
    if (const quint64 active = id(info, "active"); active != 0)
        snapshot.active = active;
    for (const QVariantMap& m : windows) {
        GnomeWindow w;
        w.id = id(m, "id");
        if (w.id == 0)
            continue;
        w.title = text(m, "title");
        // The shell reports 0 when it does not know the owner.
        if (const qint64 pid = m.value(QLatin1String("pid")).toLongLong(); pid > 0)
            w.pid = pid;
        w.app = text(m, "app");
        // Drops the eight characters of the suffix, so "org.gnome.Maps.desktop" becomes
        // "org.gnome.Maps" and ownerHints can recognise it as equal to the other ids.
        if (w.app.endsWith(QLatin1String(".desktop")))
            w.app.chop(8);
        w.gtkApplicationId = text(m, "gtk-application-id");
        w.sandboxedAppId = text(m, "sandboxed-app-id");
        w.wmClass = text(m, "wm-class");
        w.wmInstance = text(m, "wm-class-instance");
        w.xwayland = flag(m, "xwayland");
        // X11 window ids have 32 bits, so the narrowing keeps a valid one whole.
        w.x11Window = quint32(id(m, "x11-window"));
        w.type = text(m, "type");
        w.frame = QRect(number(m, "x"), number(m, "y"), number(m, "width"), number(m, "height"));
        w.minimized = flag(m, "minimized");
        // The one flag that defaults to true: a window whose entry lacks it counts as being on the
        // current workspace.
        w.onCurrentWorkspace = flag(m, "on-current-workspace", true);
        w.skipTaskbar = flag(m, "skip-taskbar");
        w.above = flag(m, "above");
        snapshot.windows.push_back(std::move(w));
    }
    return snapshot;
}

} // namespace pellory
