/*
 * Carries window frames from one display layout to another. remapWindows() pairs the displays of
 * both layouts, flips each layout into window space and hands the windows one by one to
 * remapWindow(), which finds a window's saved display, looks up its partner and scales the frame
 * across. Display ids link these steps: the pairing is made on stored coordinates and still holds
 * after the flip, which changes originY alone. A window without a usable partner goes to the
 * primary or first display. No state is kept between calls.
 */
#include "displays/DisplayRemapper.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace pellory::DisplayRemapper {

namespace {

// Unlike std::max, a NaN value gives way to the minimum.
double atLeast(double value, double minimum) {
    return value >= minimum ? value : minimum;
}

// Each dimension may differ by up to 2, so 1920x1080 matches 1922x1079 but not 1923x1080. The
// relation is not transitive: widths 1000 and 1002 match, as do 1002 and 1004, but 1000 and 1004
// do not.
bool sameSize(const DisplayDescriptor& a, const DisplayDescriptor& b) {
    return std::abs(a.width - b.width) <= sizeTolerance && std::abs(a.height - b.height) <= sizeTolerance;
}

// A strict weak order even with NaN keys (they sort last), as the sorts require.
bool keyLess(double a, double b) {
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

// Orders by originX and falls back to originY only when neither x sorts before the other. In the
// stored y-up coordinates this puts the lower of two stacked displays first.
bool byPosition(const DisplayDescriptor& a, const DisplayDescriptor& b) {
    if (keyLess(a.originX, b.originX))
        return true;
    if (keyLess(b.originX, a.originX))
        return false;
    return keyLess(a.originY, b.originY);
}

// Interiors overlap; rectangles that only touch along an edge do not count,
// in line with the area-based choices, where such contact has area 0.
bool intersects(const QRectF& a, const QRectF& b) {
    // normalized() turns negative widths or heights into positive ones, so that left < right and
    // top < bottom can be relied on below.
    const QRectF r = a.normalized();
    const QRectF s = b.normalized();
    return r.left() < s.right() && s.left() < r.right() && r.top() < s.bottom() && s.top() < r.bottom();
}

const DisplayDescriptor* findById(const std::vector<DisplayDescriptor>& displays, quint32 id) {
    // The first match wins if an id is repeated. The pointer refers into `displays` and is valid
    // only as long as that vector is left unchanged.
    auto it = std::find_if(displays.begin(), displays.end(),
                           [id](const DisplayDescriptor& d) { return d.id == id; });
    return it == displays.end() ? nullptr : &*it;
}

const DisplayDescriptor* firstPrimary(const std::vector<DisplayDescriptor>& displays) {
    auto it = std::find_if(displays.begin(), displays.end(),
                           [](const DisplayDescriptor& d) { return d.isPrimary; });
    return it == displays.end() ? nullptr : &*it;
}

const DisplayDescriptor* primaryOrFirst(const std::vector<DisplayDescriptor>& displays) {
    if (const DisplayDescriptor* primary = firstPrimary(displays))
        return primary;
    return displays.empty() ? nullptr : &displays.front();
}

// Collects the pairs over all passes. The mapping and the set of taken ids must change together,
// since they are what stops a later pass from using either side again.
class Pairing {
public:
    bool hasPartner(const DisplayDescriptor& saved) const { return m_mapping.contains(saved.id); }
    bool isFree(const DisplayDescriptor& current) const { return !m_taken.contains(current.id); }
    // Does not check its arguments: callers test hasPartner() and isFree() first. Pairing a saved
    // id twice would overwrite its partner while the old one stayed marked as taken.
    void pair(const DisplayDescriptor& saved, const DisplayDescriptor& current) {
        m_mapping.insert(saved.id, current.id);
        m_taken.insert(current.id);
    }
    template <typename Accept>
    void pairFirstFree(const std::vector<DisplayDescriptor>& saved,
                       const std::vector<DisplayDescriptor>& current, Accept accept) {
        // Greedy in list order: each unpaired saved display takes the first free current display
        // that is accepted. Two identical monitors are therefore matched in the order in which
        // both lists name them.
        for (const DisplayDescriptor& s : saved) {
            if (hasPartner(s))
                continue;
            for (const DisplayDescriptor& c : current) {
                if (isFree(c) && accept(s, c)) {
                    pair(s, c);
                    break;
                }
            }
        }
    }
    DisplayMapping result() const { return m_mapping; }

private:
    DisplayMapping m_mapping;
    QSet<quint32> m_taken;
};

} // namespace

std::optional<DisplayDescriptor> referenceDisplay(const std::vector<DisplayDescriptor>& displays) {
    if (const DisplayDescriptor* reference = primaryOrFirst(displays))
        return *reference;
    return std::nullopt;
}

std::vector<DisplayDescriptor> inWindowSpace(const std::vector<DisplayDescriptor>& displays) {
    // Held as a copy, so the loop can rewrite the reference's own entry without shifting the base
    // for the displays after it.
    const std::optional<DisplayDescriptor> reference = referenceDisplay(displays);
    std::vector<DisplayDescriptor> converted = displays;
    if (!reference)
        return converted;
    // Both spaces share the reference display's corner as their origin: its
    // lower-left in the stored space, its top-left in window space.
    for (DisplayDescriptor& display : converted)
        display.originY = reference->originY + reference->height - (display.originY + display.height);
    return converted;
}

QRectF rect(const DisplayDescriptor& display) {
    return QRectF(display.originX, display.originY, display.width, display.height);
}

double intersectionArea(const QRectF& a, const QRectF& b) {
    const QRectF r = a.normalized();
    const QRectF s = b.normalized();
    const double width = std::min(r.right(), s.right()) - std::max(r.left(), s.left());
    const double height = std::min(r.bottom(), s.bottom()) - std::max(r.top(), s.top());
    // Both sides are tested before multiplying: rectangles apart on both axes give two negative
    // lengths, say -10 and -20, whose product would pass for an area of 200.
    if (!(width > 0) || !(height > 0))
        return 0;
    return width * height;
}

std::vector<WindowSnapshot> remapWindows(const std::vector<WindowSnapshot>& windows,
                                         const DisplaySignature& from, const DisplaySignature& to) {
    // Window frames were captured relative to the saved layout's reference
    // display and are applied relative to the current one, so each side is
    // converted against its own reference.
    const std::vector<DisplayDescriptor> target = inWindowSpace(to.displays);
    std::vector<WindowSnapshot> remapped;
    remapped.reserve(windows.size());
    // Without displays on one side there is nothing to pair or scale. If `to` is the empty one,
    // `target` is empty too and clampToVisibleDisplays() hands the windows back unchanged.
    if (from.displays.empty() || to.displays.empty()) {
        for (const WindowSnapshot& window : windows)
            remapped.push_back(clampToVisibleDisplays(window, target));
        return remapped;
    }
    // The pairing takes the stored descriptors, not the flipped ones, because its last pass sorts
    // by stored position with y pointing up.
    const DisplayMapping mapping = buildDisplayMapping(from.displays, to.displays);
    const std::vector<DisplayDescriptor> saved = inWindowSpace(from.displays);
    for (const WindowSnapshot& window : windows)
        remapped.push_back(remapWindow(window, mapping, saved, target));
    return remapped;
}

DisplayMapping buildDisplayMapping(const std::vector<DisplayDescriptor>& saved,
                                   const std::vector<DisplayDescriptor>& current) {
    Pairing pairing;
    if (saved.empty())
        return pairing.result();

    // Exact ids go first over the whole list, so that no looser rule can take a display that is
    // still present under its own id.
    pairing.pairFirstFree(
        saved, current, [](const DisplayDescriptor& s, const DisplayDescriptor& c) { return c.id == s.id; });
    // A monitor that comes back under a new id usually keeps its name and size.
    pairing.pairFirstFree(saved, current, [](const DisplayDescriptor& s, const DisplayDescriptor& c) {
        return c.id == s.id || (c.name.compare(s.name, Qt::CaseInsensitive) == 0 && sameSize(s, c));
    });
    // Size alone comes after name and size; the other way round, a monitor could lose its namesake
    // to a different one of equal size.
    pairing.pairFirstFree(saved, current, [](const DisplayDescriptor& s, const DisplayDescriptor& c) {
        return sameSize(s, c);
    });

    // Only the first primary on either side takes part.
    const DisplayDescriptor* savedPrimary = firstPrimary(saved);
    // Either pointer may be null, as a layout need not contain a display marked primary.
    const DisplayDescriptor* currentPrimary = firstPrimary(current);
    if (savedPrimary && currentPrimary && !pairing.hasPartner(*savedPrimary) &&
        pairing.isFree(*currentPrimary))
        pairing.pair(*savedPrimary, *currentPrimary);

    // What is left is paired left to right (then bottom to top), the way a
    // user would read two rows of monitors.
    std::vector<DisplayDescriptor> unpairedSaved;
    std::copy_if(saved.begin(), saved.end(), std::back_inserter(unpairedSaved),
                 [&pairing](const DisplayDescriptor& s) { return !pairing.hasPartner(s); });
    std::vector<DisplayDescriptor> freeCurrent;
    std::copy_if(current.begin(), current.end(), std::back_inserter(freeCurrent),
                 [&pairing](const DisplayDescriptor& c) { return pairing.isFree(c); });
    std::stable_sort(unpairedSaved.begin(), unpairedSaved.end(), byPosition);
    std::stable_sort(freeCurrent.begin(), freeCurrent.end(), byPosition);
    // Element by element; the skips only matter for repeated ids, which must
    // still pair at most once on each side.
    std::size_t i = 0;
    std::size_t j = 0;
    // Stops at the shorter list. With three saved displays and one free current display, two saved
    // ones stay out of the mapping, and remapWindow() sends their windows to the primary or first
    // display.
    while (i < unpairedSaved.size() && j < freeCurrent.size()) {
        if (pairing.hasPartner(unpairedSaved[i])) {
            ++i;
        } else if (!pairing.isFree(freeCurrent[j])) {
            ++j;
        } else {
            pairing.pair(unpairedSaved[i++], freeCurrent[j++]);
        }
    }
    return pairing.result();
}

std::optional<DisplayDescriptor> resolveSavedDisplay(const WindowSnapshot& window, const QRectF& frame,
                                                     const std::vector<DisplayDescriptor>& saved) {
    if (saved.empty())
        return std::nullopt;
    // A known displayID decides even if the frame lies elsewhere. An id that is not among the
    // saved displays falls through to the area comparison.
    if (window.displayID) {
        if (const DisplayDescriptor* named = findById(saved, *window.displayID))
            return *named;
    }
    const DisplayDescriptor* best = &saved.front();
    double bestArea = intersectionArea(frame, rect(*best));
    for (const DisplayDescriptor& display : saved) {
        // The first display is measured again here, which changes nothing, because only a strictly
        // larger area replaces the best.
        const double area = intersectionArea(frame, rect(display));
        if (area > bestArea) {
            best = &display;
            bestArea = area;
        }
    }
    if (!(bestArea > 0))
        return std::nullopt;
    return *best;
}

WindowSnapshot remapWindow(const WindowSnapshot& window, const DisplayMapping& mapping,
                           const std::vector<DisplayDescriptor>& saved,
                           const std::vector<DisplayDescriptor>& current) {
    if (current.empty())
        return window;
    const QRectF frame = window.frame.toRect();
    const std::optional<DisplayDescriptor> source = resolveSavedDisplay(window, frame, saved);

    const DisplayDescriptor* destination = nullptr;
    // findById() may still return null if the mapping names an id that is not in `current`; the
    // fallback below covers that case as well.
    if (source && mapping.contains(source->id))
        destination = findById(current, mapping.value(source->id));
    // Cannot stay null after this, since `current` was found not to be empty above.
    if (!destination)
        destination = primaryOrFirst(current);

    WindowSnapshot remapped = window;
    const QRectF moved =
        source ? translateFrame(frame, *source, *destination) : clamp(frame, rect(*destination));
    // Frame and displayID are replaced together, so that the window names the display its new
    // frame lies on.
    remapped.frame = RectCodable::fromRect(moved);
    remapped.displayID = destination->id;
    return remapped;
}

QRectF translateFrame(const QRectF& frame, const DisplayDescriptor& source,
                      const DisplayDescriptor& destination) {
    // A zero-sized saved display must not divide by zero.
    const double sourceWidth = atLeast(source.width, 1);
    const double sourceHeight = atLeast(source.height, 1);
    // Position and size are carried over as fractions of the display. A 960x540 window at (960,
    // 540) on a 1920x1080 display at (0, 0), moved to a 2560x1440 display at (1920, 0), gets x =
    // 1920 + 0.5 * 2560 = 3200, y = 720 and size 1280x720.
    const double x = destination.originX + (frame.x() - source.originX) / sourceWidth * destination.width;
    const double y = destination.originY + (frame.y() - source.originY) / sourceHeight * destination.height;
    const double width = atLeast(destination.width * (frame.width() / sourceWidth), minimumWindowWidth);
    const double height = atLeast(destination.height * (frame.height() / sourceHeight), minimumWindowHeight);
    // Raising a small window to the minimum size can push it over the right or bottom edge, so the
    // clamp has to come last.
    return clamp(QRectF(x, y, width, height), rect(destination));
}

QRectF clamp(const QRectF& frame, const QRectF& bounds) {
    const QRectF area = bounds.normalized();
    // The minimum first, so that bounds smaller than the minimum still win.
    const double width = std::min(area.width(), atLeast(frame.width(), minimumWindowWidth));
    const double height = std::min(area.height(), atLeast(frame.height(), minimumWindowHeight));
    // The size is settled before the position, because the shifts depend on it. In bounds 1920
    // wide from x 0, a frame at x 1900 with width 50 becomes 120 wide and moves to x = 1800.
    double x = frame.x();
    double y = frame.y();
    if (x + width > area.right())
        x = area.right() - width;
    if (y + height > area.bottom())
        y = area.bottom() - height;
    // A NaN origin (a damaged saved file) would pass every test above and
    // below; put such a window in the corner instead of nowhere.
    if (x < area.left() || std::isnan(x))
        x = area.left();
    if (y < area.top() || std::isnan(y))
        y = area.top();
    return QRectF(x, y, width, height);
}

WindowSnapshot clampToVisibleDisplays(const WindowSnapshot& window,
                                      const std::vector<DisplayDescriptor>& displays) {
    if (displays.empty())
        return window;
    const QRectF frame = window.frame.toRect();
    // Takes the first display overlapped, not the one with the largest share: a window that barely
    // touches the first and mostly covers the second is pulled into the first.
    auto chosen = std::find_if(displays.begin(), displays.end(),
                               [&frame](const DisplayDescriptor& d) { return intersects(frame, rect(d)); });
    // primaryOrFirst() can be dereferenced here because the empty list has already returned.
    const DisplayDescriptor& display = chosen != displays.end() ? *chosen : *primaryOrFirst(displays);
    WindowSnapshot clamped = window;
    clamped.frame = RectCodable::fromRect(clamp(frame, rect(display)));
    clamped.displayID = display.id;
    return clamped;
}

} // namespace pellory::DisplayRemapper
