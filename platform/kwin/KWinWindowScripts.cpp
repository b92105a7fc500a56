#include "platform/kwin/KWinWindowScripts.h"

namespace pellory::KWinWindowScripts {

namespace {

// Shared by both scripts. KWin 5 calls windows clients (clientList,
// activeClient, a desktop number per window); KWin 6 has windowList,
// activeWindow and desktop objects; both are served.
const char* const kCommon = R"JS(
var current = workspace.currentDesktop;
var all = typeof workspace.windowList === "function" ? workspace.windowList() : workspace.clientList();
function idOf(w) { return String(w.internalId); }
function frameOf(w) {
    var g = w.frameGeometry;
    return {x: g.x, y: g.y, width: g.width, height: g.height};
}
function onCurrentDesktop(w) {
    if (w.onAllDesktops)
        return true;
    if (typeof w.desktop === "number")
        return w.desktop === current;
    var desktops = w.desktops || [];
    for (var i = 0; i < desktops.length; ++i) {
        if (desktops[i] === current || (current && desktops[i].id === current.id))
            return true;
    }
    return false;
}
function isX11(w) { return !!w.windowId; }
// Window coordinates start where the caller says (the primary output's
// top-left), else at the top-left corner of the leftmost (then topmost) output.
var origin = params.origin || null;
var originGiven = !!origin;
function consider(r) {
    if (originGiven)
        return;
    if (!origin || r.x < origin.x || (r.x === origin.x && r.y < origin.y))
        origin = {x: r.x, y: r.y};
}
if (workspace.screens && typeof workspace.screens.length === "number") {
    for (var s = 0; s < workspace.screens.length; ++s)
        consider(workspace.screens[s].geometry);
} else {
    for (var n = 0; n < workspace.numScreens; ++n)
        consider(workspace.clientArea(KWin.ScreenArea, n, current));
}
origin = origin || {x: 0, y: 0};
)JS";

const char* const kList = R"JS(
function typeOf(w) {
    if (w.desktopWindow) return "desktop";
    if (w.dock) return "dock";
    if (w.popupWindow || w.popupMenu || w.dropdownMenu || w.comboBox || w.tooltip) return "popup";
    if (w.onScreenDisplay || w.criticalNotification || w.notification) return "notification";
    if (w.splash) return "splash";
    if (w.toolbar) return "toolbar";
    if (w.menu) return "menu";
    if (w.utility) return "utility";
    if (w.dialog) return "dialog";
    if (w.normalWindow) return "normal";
    return "other";
}
var order = workspace.stackingOrder;
var active = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
var windows = [];
for (var i = 0; i < all.length; ++i) {
    var w = all[i];
    if (w.deleted || w.managed === false)
        continue;
    var stacking = typeof w.stackingOrder === "number" ? w.stackingOrder
                 : (order && order.indexOf ? order.indexOf(w) : i);
    windows.push({
        id: idOf(w),
        caption: w.captionNormal !== undefined ? w.captionNormal : w.caption,
        resourceClass: String(w.resourceClass || ""),
        resourceName: String(w.resourceName || ""),
        desktopFileName: String(w.desktopFileName || ""),
        pid: w.pid,
        x11: isX11(w),
        x11Id: w.windowId || 0,
        minimized: !!w.minimized,
        frame: frameOf(w),
        stacking: stacking,
        onCurrentDesktop: onCurrentDesktop(w),
        type: typeOf(w),
        keepAbove: !!w.keepAbove,
        keepBelow: !!w.keepBelow,
        skipTaskbar: !!w.skipTaskbar
    });
}
answer({origin: origin, active: active ? idOf(active) : null, windows: windows});
)JS";

const char* const kAct = R"JS(
var byId = {};
for (var i = 0; i < all.length; ++i)
    byId[idOf(all[i])] = all[i];
var done = [];
for (var k = 0; k < params.ids.length; ++k) {
    var w = byId[params.ids[k]];
    if (!w || w.deleted)
        continue;
    if (params.op === "frame") {
        // A maximised or full-screen window would ignore the frame or snap back.
        if (w.fullScreen)
            w.fullScreen = false;
        if (typeof w.setMaximize === "function")
            w.setMaximize(false, false);
        var g = w.frameGeometry;
        var f = params.frame;
        w.frameGeometry = {
            x: f.x !== undefined ? f.x + origin.x : g.x,
            y: f.y !== undefined ? f.y + origin.y : g.y,
            width: f.width !== undefined ? f.width : g.width,
            height: f.height !== undefined ? f.height : g.height
        };
    } else if (params.op === "activate") {
        if (workspace.activeWindow !== undefined)
            workspace.activeWindow = w;
        else
            workspace.activeClient = w;
    } else if (params.op === "minimize") {
        w.minimized = true;
    } else if (params.op === "show") {
        if (!onCurrentDesktop(w)) {
            if (typeof w.desktop === "number")
                w.desktop = current;
            else
                w.desktops = [current];
        }
        w.minimized = false;
    } else if (params.op === "close") {
        w.closeWindow();
    }
    done.push(w);
}
function reported(w) {
    var now = frameOf(w);
    return {id: idOf(w), frame: {x: now.x - origin.x, y: now.y - origin.y, width: now.width, height: now.height},
            x11: isX11(w)};
}
function near(a, b) { return b === undefined || Math.abs(a - b) < 0.5; }
function settled(w) {
    if (params.op !== "frame" || !params.settle || isX11(w))
        return true;
    var g = frameOf(w);
    var f = params.frame;
    return near(g.x, f.x !== undefined ? f.x + origin.x : undefined) &&
           near(g.y, f.y !== undefined ? f.y + origin.y : undefined) &&
           near(g.width, f.width) && near(g.height, f.height);
}
function answerIfSettled() {
    for (var j = 0; j < done.length; ++j) {
        if (!done[j].deleted && !settled(done[j]))
            return false;
    }
    answer(done.filter(function (w) { return !w.deleted; }).map(reported));
    return true;
}
// A Wayland window takes its new size only once its client has drawn at it:
// the answer waits for that, and the caller bounds the wait.
if (!answerIfSettled()) {
    var answered = false;
    done.forEach(function (w) {
        w.frameGeometryChanged.connect(function () {
            if (!answered)
                answered = answerIfSettled();
        });
    });
}
)JS";

} // namespace

QString list() {
    return QString::fromUtf8(kCommon) + QString::fromUtf8(kList);
}

QString act() {
    return QString::fromUtf8(kCommon) + QString::fromUtf8(kAct);
}

} // namespace pellory::KWinWindowScripts
