#include "model/DisplaySignature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pellory {

namespace {

constexpr double strongMatchSizeTolerance = 2.0;

// <= is false for NaN, so a NaN difference is never within any tolerance.
bool within(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance;
}

bool sameSize(const DisplayDescriptor& a, const DisplayDescriptor& b) {
    return within(a.width, b.width, strongMatchSizeTolerance) &&
           within(a.height, b.height, strongMatchSizeTolerance);
}

std::vector<std::pair<double, double>> sizesByWidth(const std::vector<DisplayDescriptor>& displays) {
    std::vector<std::pair<double, double>> sizes;
    sizes.reserve(displays.size());
    for (const DisplayDescriptor& display : displays)
        sizes.emplace_back(display.width, display.height);
    // Height is deliberately no key: displays of equal width stay in list order.
    // NaN widths sort last, keeping the order strict weak as the sort requires.
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
        return !std::isnan(a.first) && (std::isnan(b.first) || a.first < b.first);
    });
    return sizes;
}

} // namespace

bool DisplaySignature::matchesLayout(const DisplaySignature& other, double tolerance) const {
    if (displays.empty() || displays.size() != other.displays.size())
        return false;
    const auto mine = sizesByWidth(displays);
    const auto theirs = sizesByWidth(other.displays);
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (!within(mine[i].first, theirs[i].first, tolerance) ||
            !within(mine[i].second, theirs[i].second, tolerance))
            return false;
    }
    return true;
}

double DisplaySignature::similarityScore(const DisplaySignature& other) const {
    const std::vector<DisplayDescriptor>& saved = displays;
    const std::vector<DisplayDescriptor>& current = other.displays;
    if (saved.empty() || current.empty())
        return 0;

    const auto countDifference = static_cast<double>(
        saved.size() > current.size() ? saved.size() - current.size() : current.size() - saved.size());
    double score = countDifference == 0 ? 40 : std::max(0.0, 20 - 10 * countDifference);

    // A current display may match several saved ones: this scores resemblance,
    // it does not pair displays.
    for (const DisplayDescriptor& a : saved) {
        const bool strong = std::any_of(current.begin(), current.end(), [&a](const DisplayDescriptor& b) {
            return b.id == a.id || (b.name.compare(a.name, Qt::CaseInsensitive) == 0 && sameSize(a, b));
        });
        if (strong) {
            score += 20;
            continue;
        }
        if (std::any_of(current.begin(), current.end(),
                        [&a](const DisplayDescriptor& b) { return sameSize(a, b); }))
            score += 10;
    }
    return score;
}

} // namespace pellory
