#include "platform/ScreenLayout.h"

#include "platform/MonitorOrder.h"

#include <algorithm>
#include <map>

namespace pellory::ScreenLayout {

namespace {

QString edidIdentity(const RawScreen& screen) {
    if (screen.manufacturer.isEmpty() && screen.model.isEmpty() && screen.serialNumber.isEmpty())
        return {};
    // The separator keeps ("AB", "C") and ("A", "BC") apart.
    return screen.manufacturer + QChar(0x1f) + screen.model + QChar(0x1f) + screen.serialNumber;
}

QRectF toDisplayConvention(const QRect& native, const QRect& primary) {
    const double bottomOfPrimary = double(primary.y()) + primary.height();
    const double bottom = double(native.y()) + native.height();
    return QRectF(double(native.x()) - primary.x(), bottomOfPrimary - bottom, native.width(),
                  native.height());
}

} // namespace

quint32 stableHash(const QString& text) {
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash;
}

std::vector<ScreenInfo> describe(std::vector<RawScreen> screens) {
    std::stable_sort(screens.begin(), screens.end(), [](const RawScreen& a, const RawScreen& b) {
        if (monitorPrecedes(a.nativeGeometry, a.isPrimary, b.nativeGeometry, b.isPrimary))
            return true;
        if (monitorPrecedes(b.nativeGeometry, b.isPrimary, a.nativeGeometry, a.isPrimary))
            return false;
        return a.outputName < b.outputName;
    });
    if (screens.empty())
        return {};
    // Without a primary flag the first screen in order stands in, so that exactly one frame starts at 0,0;
    // the window server measures window frames from the same monitor.
    const QRect primary = screens.front().nativeGeometry;

    // Two monitors of the same model often carry no serial number and would share an identity;
    // such screens add their output name so that each keeps its own identifier.
    std::map<QString, int> identityCount;
    for (const RawScreen& screen : screens) {
        const QString identity = edidIdentity(screen);
        if (!identity.isEmpty())
            ++identityCount[identity];
    }

    std::vector<ScreenInfo> result;
    result.reserve(screens.size());
    for (const RawScreen& screen : screens) {
        ScreenInfo info;
        QString identity = edidIdentity(screen);
        if (identity.isEmpty())
            identity = screen.outputName;
        else if (identityCount[identity] > 1)
            identity += QChar(0x1f) + screen.outputName;
        if (!identity.isEmpty())
            info.displayId = stableHash(identity);
        info.name = screen.model.isEmpty() ? screen.outputName : screen.model;
        info.frame = toDisplayConvention(screen.nativeGeometry, primary);
        info.scaleFactor = screen.devicePixelRatio;
        result.push_back(std::move(info));
    }
    return result;
}

} // namespace pellory::ScreenLayout
