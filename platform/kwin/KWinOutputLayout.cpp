#include "platform/kwin/KWinOutputLayout.h"

#include "platform/EdidIdentity.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace pellory::KWinOutputLayout {

QRect logicalGeometry(const KWinOutput& output) {
    QSize pixels = output.modeSize;
    if (output.transform % 2 == 1)
        pixels.transpose();
    // KWin divides the rotated mode by the scale and rounds to whole logical pixels.
    const double scale = output.scale > 0 ? output.scale : 1.0;
    return QRect(output.position,
                 QSize(int(std::lround(pixels.width() / scale)), int(std::lround(pixels.height() / scale))));
}

std::vector<RawScreen> rawScreens(const std::vector<KWinOutput>& outputs, const QStringList& order) {
    // The first enabled output in KWin's priority order is the primary one; a disabled output may
    // still head the list for a moment while KWin moves on to the next.
    QString primaryName;
    for (const QString& name : order) {
        const auto found = std::find_if(outputs.begin(), outputs.end(), [&](const KWinOutput& output) {
            return output.enabled && output.name == name;
        });
        if (found != outputs.end()) {
            primaryName = name;
            break;
        }
    }

    std::vector<RawScreen> result;
    for (const KWinOutput& output : outputs) {
        if (!output.enabled || output.modeSize.isEmpty())
            continue;
        RawScreen screen;
        screen.outputName = output.name;
        if (const auto identity = parseEdidIdentity(output.edid)) {
            screen.manufacturer = identity->manufacturer;
            screen.model = identity->model;
            screen.serialNumber = identity->serialNumber;
        } else {
            screen.manufacturer = output.manufacturer;
            screen.model = output.model;
            screen.serialNumber = output.serialNumber;
        }
        screen.nativeGeometry = logicalGeometry(output);
        screen.devicePixelRatio = output.scale > 0 ? output.scale : 1.0;
        screen.isPrimary = !primaryName.isEmpty() && output.name == primaryName;
        result.push_back(std::move(screen));
    }
    return result;
}

} // namespace pellory::KWinOutputLayout
