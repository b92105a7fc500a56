// Pellory's own windows, which as a Wayland client it can neither place nor
// see the pointer outside of. Points are KWin's global coordinates, which are
// Qt's screen coordinates on Wayland (no origin is applied). By params.op:
//   "pointer"  answers the pointer's position {x, y}.
//   "place"    params.pid, params.title, params.at {x, y}: moves the shown
//              window of process pid titled title (as its client set it) so
//              that its frame's top-left is at `at`, keeps it above other
//              windows and out of the task bar, pager and switcher, as a panel,
//              and activates it; answers its frame, or null when no such
//              window is shown.

function ownWindow() {
    for (var i = all.length - 1; i >= 0; --i) {
        var w = all[i];
        var title = w.captionNormal !== undefined ? w.captionNormal : w.caption;
        if (!w.deleted && !w.minimized && w.pid === params.pid && title === params.title)
            return w;
    }
    return null;
}

if (params.op === "pointer") {
    var p = workspace.cursorPos;
    answer({x: p.x, y: p.y});
} else if (params.op === "place") {
    var w = ownWindow();
    if (!w) {
        answer(null);
    } else {
        var g = w.frameGeometry;
        w.frameGeometry = {x: params.at.x, y: params.at.y, width: g.width, height: g.height};
        w.keepAbove = true;
        w.skipTaskbar = true;
        w.skipPager = true;
        w.skipSwitcher = true;
        activate(w);
        answer(frameOf(w));
    }
}
