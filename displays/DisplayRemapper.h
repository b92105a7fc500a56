#pragma once

#include "model/DisplayDescriptor.h"
#include "model/DisplaySignature.h"
#include "model/WindowSnapshot.h"

#include <QHash>
#include <QRectF>
#include <optional>
#include <vector>

/**
 * Moving saved window frames onto the displays connected now.
 *
 * Window frames use window space: origin at the top-left corner of the primary
 * display, y down. Stored descriptors use the display convention (lower-left
 * origin, y up). remapWindows() converts the descriptors with inWindowSpace()
 * itself; the lower-level steps below that take descriptors expect them
 * already converted, except buildDisplayMapping(), which pairs stored values.
 */
namespace pellory::DisplayRemapper {

/** Saved display id -> current display id; every current id occurs at most once. */
using DisplayMapping = QHash<quint32, quint32>;

/** Narrowest and lowest frame a translation or clamp produces (unless the bounds are smaller). */
inline constexpr double minimumWindowWidth = 120;
inline constexpr double minimumWindowHeight = 80;

/** Width and height difference up to which two displays count as the same size. */
inline constexpr double sizeTolerance = 2;

/**
 * The reference display of a layout: its first primary display, else its first
 * display; nullopt when empty.
 */
std::optional<DisplayDescriptor> referenceDisplay(const std::vector<DisplayDescriptor>& displays);

/**
 * The displays with originY turned into the window-space top edge:
 * top = P.originY + P.height - (d.originY + d.height), P = referenceDisplay().
 * Everything else is kept, isPrimary included.
 */
std::vector<DisplayDescriptor> inWindowSpace(const std::vector<DisplayDescriptor>& displays);

/** The descriptor's rectangle, in whatever space its origin is given. */
QRectF rect(const DisplayDescriptor& display);

/** Area shared by two rectangles; 0 when they are disjoint or only touch. */
double intersectionArea(const QRectF& a, const QRectF& b);

/**
 * The windows moved from the saved layout `from` onto `to` (pass the current
 * signature for "now"): same length and order, only frame and displayID change.
 * With either layout empty, windows are only clamped into `to`'s displays.
 */
std::vector<WindowSnapshot> remapWindows(const std::vector<WindowSnapshot>& windows,
                                         const DisplaySignature& from, const DisplaySignature& to);

/** Pairs saved with current displays in five passes: id, name and size, size, primary, position. */
DisplayMapping buildDisplayMapping(const std::vector<DisplayDescriptor>& saved,
                                   const std::vector<DisplayDescriptor>& current);

/**
 * The saved display a window belonged to: the one its displayID names, else the
 * one sharing the largest area with `frame` (ties keep the earlier); nullopt when
 * it overlaps none. `saved` in window space.
 */
std::optional<DisplayDescriptor> resolveSavedDisplay(const WindowSnapshot& window, const QRectF& frame,
                                                     const std::vector<DisplayDescriptor>& saved);

/**
 * One window moved onto its paired display (else the primary, else the first);
 * unchanged with no current displays. Descriptors in window space.
 */
WindowSnapshot remapWindow(const WindowSnapshot& window, const DisplayMapping& mapping,
                           const std::vector<DisplayDescriptor>& saved,
                           const std::vector<DisplayDescriptor>& current);

/**
 * `frame` scaled from `source` onto `destination`, keeping its relative position
 * and size, at least 120x80, then clamped into the destination. Window space.
 */
QRectF translateFrame(const QRectF& frame, const DisplayDescriptor& source,
                      const DisplayDescriptor& destination);

/**
 * `frame` made at least 120x80 but no larger than `bounds`, then pushed inside
 * `bounds`. A frame already inside (even flush with an edge) keeps its place.
 */
QRectF clamp(const QRectF& frame, const QRectF& bounds);

/**
 * The window clamped into the first display it overlaps, else the primary (else
 * the first) display, and given that display's id. Unchanged with no displays.
 * Descriptors in window space.
 */
WindowSnapshot clampToVisibleDisplays(const WindowSnapshot& window,
                                      const std::vector<DisplayDescriptor>& displays);

} // namespace pellory::DisplayRemapper
