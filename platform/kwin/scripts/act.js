// Acts on windows by params.op and answers [{id, frame, x11}] for the windows
// found, frames in window coordinates:
//   "place"    params.frames [{id, frame}]: leaves maximised and full-screen
//              state and sets each outer frame (missing fields keep their
//              value); answers once every window sits on its frame, so that a
//              caller waits on the answer rather than polling. A Wayland window
//              takes a new size only once its client has drawn at it.
//   "activate" params.ids, back to front: raised in turn, the last focused,
//              so that the windows keep their order among themselves.
//   "minimize", "show" (un-minimises and brings to the current virtual
//   desktop), "close" (asks to close), "frames" (reads only): params.ids.

var byId = {};
for (var i = 0; i < all.length; ++i)
    byId[idOf(all[i])] = all[i];

function find(id) {
    var w = byId[id];
    return w && !w.deleted ? w : null;
}

function wanted(w, f) {
    var g = w.frameGeometry;
    return {
        x: f.x !== undefined ? f.x + origin.x : g.x,
        y: f.y !== undefined ? f.y + origin.y : g.y,
        width: f.width !== undefined ? f.width : g.width,
        height: f.height !== undefined ? f.height : g.height
    };
}

function place(w, f) {
    // A maximised or full-screen window would ignore the frame or snap back.
    if (w.fullScreen)
        w.fullScreen = false;
    if (typeof w.setMaximize === "function")
        w.setMaximize(false, false);
    w.frameGeometry = wanted(w, f);
}

var done = [];
var targets = {};
if (params.op === "place") {
    params.frames.forEach(function (p) {
        var w = find(p.id);
        if (!w)
            return;
        targets[p.id] = wanted(w, p.frame);
        place(w, p.frame);
        done.push(w);
    });
} else {
    params.ids.forEach(function (id) {
        var w = find(id);
        if (w)
            done.push(w);
    });
    done.forEach(function (w, k) {
        if (params.op === "activate") {
            if (k + 1 < done.length)
                raise(w);
            else
                activate(w);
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
    });
}

function reported(w) {
    var now = frameOf(w);
    return {id: idOf(w), frame: {x: now.x - origin.x, y: now.y - origin.y, width: now.width, height: now.height},
            x11: isX11(w)};
}

function near(a, b) {
    return Math.abs(a - b) < 0.5;
}

// An X11 window takes its frame (or what its size hints allow) at once; a
// Wayland window only once its client has agreed to the size.
function settled(w) {
    var t = targets[idOf(w)];
    if (!t)
        return true;
    var g = frameOf(w);
    var moved = near(g.x, t.x) && near(g.y, t.y);
    return isX11(w) ? moved : moved && near(g.width, t.width) && near(g.height, t.height);
}

var answered = false;
function answerIfSettled() {
    if (answered)
        return;
    // A window KWin has already destroyed reads neither deleted nor a frame.
    var alive = done.filter(function (w) { return !w.deleted && !!w.frameGeometry; });
    if (!alive.every(settled))
        return;
    answered = true;
    answer(alive.map(reported));
}

answerIfSettled();
if (!answered) {
    done.forEach(function (w) {
        w.frameGeometryChanged.connect(answerIfSettled);
    });
}
