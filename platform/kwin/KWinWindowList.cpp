/*
 * Turns the JSON answer of the window-listing script into a KWinWindowSnapshot and answers
 * questions about it. fromJson builds each window record with an id from windowIdOf; the record's
 * type and flags later decide isRegular and layer. find and frontToBack hand out pointers into the
 * snapshot's own vector, so these hold only while that snapshot lives and its windows stay
 * unchanged.
 */
#include "platform/kwin/KWinWindowList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>

namespace pellory {

namespace {

QRectF rectOf(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    return QRectF(o.value(QLatin1String("x")).toDouble(), o.value(QLatin1String("y")).toDouble(),
                  o.value(QLatin1String("width")).toDouble(), o.value(QLatin1String("height")).toDouble());
}

} // namespace

// Packs the three leading UUID fields into 32, 16 and 16 bits: a UUID starting 11223344-5566-7788
// becomes 0x1122334455667788. Text that does not parse gives 0, and fromJson drops such a window.
WindowId windowIdOf(const QString& uuid) {
    const QUuid parsed(uuid);
    if (parsed.isNull())
        return 0;
    return (WindowId(parsed.data1) << 32) | (WindowId(parsed.data2) << 16) | WindowId(parsed.data3);
}

// An empty or unfamiliar type counts as auxiliary too, since only the three types named here are
// excluded.
bool KWinWindow::isAuxiliary() const {
    return type != QLatin1String("normal") && type != QLatin1String("dialog") &&
           type != QLatin1String("utility");
}

bool KWinWindow::isRegular() const {
    return !isAuxiliary() && !skipTaskbar;
}

// The first match wins: a dock with keepBelow set still gets 20, and keepBelow beats keepAbove. A
// utility window with neither flag gets 8.
int KWinWindow::layer() const {
    // The same numbers as the X11 backend's, so captures compare across sessions.
    if (type == QLatin1String("dock"))
        return 20;
    if (type == QLatin1String("notification"))
        return 23;
    if (keepBelow)
        return -1;
    if (keepAbove)
        return 3;
    return type == QLatin1String("normal") || type == QLatin1String("dialog") ? 0 : 8;
}

std::vector<const KWinWindow*> KWinWindowSnapshot::frontToBack() const {
    std::vector<const KWinWindow*> order;
    for (const KWinWindow& w : windows)
        order.push_back(&w);
    // A higher stacking value is nearer the front; windows with equal values keep their order in
    // the list.
    std::stable_sort(order.begin(), order.end(),
                     [](const KWinWindow* a, const KWinWindow* b) { return a->stacking > b->stacking; });
    return order;
}

const KWinWindow* KWinWindowSnapshot::find(WindowId id) const {
    const auto it =
        std::find_if(windows.begin(), windows.end(), [&](const KWinWindow& w) { return w.id == id; });
    return it == windows.end() ? nullptr : &*it;
}

std::optional<KWinWindowSnapshot> KWinWindowSnapshot::fromJson(const QJsonValue& answer) {
    const QJsonObject root = answer.toObject();
    if (!root.value(QLatin1String("windows")).isArray())
        return std::nullopt;
    KWinWindowSnapshot snapshot;
    const QJsonObject origin = root.value(QLatin1String("origin")).toObject();
    snapshot.origin =
        QPointF(origin.value(QLatin1String("x")).toDouble(), origin.value(QLatin1String("y")).toDouble());
    // An active id that does not parse is stored as 0, which find cannot match here, because
    // windows with id 0 are not kept.
    if (const QString active = root.value(QLatin1String("active")).toString(); !active.isEmpty())
        snapshot.active = windowIdOf(active);
    for (const QJsonValue& value : root.value(QLatin1String("windows")).toArray()) {
        const QJsonObject o = value.toObject();
        KWinWindow w;
        w.uuid = o.value(QLatin1String("id")).toString();
        w.id = windowIdOf(w.uuid);
        if (w.id == 0)
            continue;
        w.caption = o.value(QLatin1String("caption")).toString();
        w.resourceClass = o.value(QLatin1String("resourceClass")).toString();
        w.resourceName = o.value(QLatin1String("resourceName")).toString();
        w.desktopFileName = o.value(QLatin1String("desktopFileName")).toString();
        // KWin reports 0 when it does not know the owner.
        if (const auto pid = ProcessId(o.value(QLatin1String("pid")).toDouble()); pid > 0)
            w.pid = pid;
        w.x11 = o.value(QLatin1String("x11")).toBool();
        w.x11Id = quint32(o.value(QLatin1String("x11Id")).toDouble());
        w.minimized = o.value(QLatin1String("minimized")).toBool();
        w.frame = rectOf(o.value(QLatin1String("frame")));
        w.stacking = o.value(QLatin1String("stacking")).toDouble();
        // Defaults to true, unlike the other flags: a window whose entry lacks the field counts as
        // being on the current desktop.
        w.onCurrentDesktop = o.value(QLatin1String("onCurrentDesktop")).toBool(true);
        w.type = o.value(QLatin1String("type")).toString();
        w.keepAbove = o.value(QLatin1String("keepAbove")).toBool();
        w.keepBelow = o.value(QLatin1String("keepBelow")).toBool();
        w.skipTaskbar = o.value(QLatin1String("skipTaskbar")).toBool();
        snapshot.windows.push_back(std::move(w));
    }
    return snapshot;
}

} // namespace pellory
