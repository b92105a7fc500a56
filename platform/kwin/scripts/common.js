// Shared by every script Pellory runs in KWin. The caller prepends
// `var params = {...};` and provides `answer(value)`.
//
// KWin 5 calls windows clients (clientList, activeClient, a desktop number per
// window); KWin 6 has windowList, activeWindow and desktop objects. Both are
// served.

var current = workspace.currentDesktop;
var all = typeof workspace.windowList === "function" ? workspace.windowList() : workspace.clientList();

function idOf(w) {
    return String(w.internalId);
}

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

// KWin 5 gives an Xwayland window its X window id; KWin 6 gives it to no
// window. On both, only X11 windows have an updateCaption method.
function isX11(w) {
    return !!w.windowId || typeof w.updateCaption === "function";
}

// Window coordinates start where the caller says (the primary output's
// top-left), else at the top-left corner of the leftmost (then topmost) output.
var origin = params.origin || null;
(function findOrigin() {
    if (origin)
        return;
    function consider(r) {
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
})();

function activate(w) {
    if (workspace.activeWindow !== undefined)
        workspace.activeWindow = w;
    else
        workspace.activeClient = w;
}

// Raising without focus where KWin offers it; KWin 5 scripts can only activate.
function raise(w) {
    if (typeof workspace.raiseWindow === "function")
        workspace.raiseWindow(w);
    else
        activate(w);
}
