#pragma once

#include <QString>

namespace pellory::KWinWindowScripts {

/**
 * Answers {origin: {x, y}, active: id or null, windows: [...]}: every managed
 * window in creation order with its id (KWin's internalId as text), caption,
 * resourceClass, resourceName, desktopFileName, pid, x11 (an Xwayland
 * window), x11Id (its X window), minimized, frame {x, y, width, height}, stacking (higher is
 * nearer the front), onCurrentDesktop, type, keepAbove, keepBelow and
 * skipTaskbar. Frames are KWin's logical pixels of the whole layout; origin is
 * params.origin when given (the primary output's top-left), else the top-left
 * corner of the leftmost (then topmost) output.
 */
QString list();

/**
 * Acts on the windows whose ids are in params.ids, in that order, by
 * params.op: "frame" (leaves maximised and full-screen state, then sets the
 * outer frame from params.frame, in window coordinates, whose missing fields
 * keep their value),
 * "activate" (raises and focuses), "minimize", "show" (un-minimises and
 * brings to the current virtual desktop), "close" (asks to close), "frames"
 * (reads only). Answers [{id, frame, x11}] for the windows found, frames in
 * window coordinates. With params.settle, "frame" answers only once every
 * Wayland window it moved has taken the frame (its client has to agree to a
 * new size first), so a caller waits on the answer rather than polling.
 */
QString act();

} // namespace pellory::KWinWindowScripts
