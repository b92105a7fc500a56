// Answers {origin: {x, y}, active: id or null, windows: [...]}: every managed
// window in creation order with its id (KWin's internalId as text), caption,
// resourceClass, resourceName, desktopFileName, pid, x11 (an Xwayland window),
// x11Id (its X window where KWin tells it), minimized, frame {x, y, width,
// height}, stacking (higher is nearer the front), onCurrentDesktop, type,
// keepAbove, keepBelow and skipTaskbar. Frames are KWin's logical pixels of
// the whole layout.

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
