#pragma once

#include "platform/ScreenLayout.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace pellory {

/** One output as KWin's output-device protocol describes it, before conversion. */
struct KWinOutput {
    QString name; ///< connector name, e.g. "DP-1" or "Virtual-0"
    QString manufacturer;
    QString model;
    QString serialNumber;
    QByteArray edid;   ///< raw EDID; empty when the output has none
    QPoint position;   ///< top-left in KWin's logical (window) coordinates
    QSize modeSize;    ///< the current mode in device pixels, before rotation
    int transform = 0; ///< the protocol's transform: odd values turn by 90 or 270 degrees
    double scale = 1.0;
    bool enabled = false;

    bool operator==(const KWinOutput&) const = default;
};

namespace KWinOutputLayout {

/** The logical rectangle the output covers, as KWin places windows on it. */
QRect logicalGeometry(const KWinOutput& output);

/**
 * The enabled outputs as monitors: logical geometry, the first output of `order` (KWin's output
 * priority) as the primary, and the identity read from the EDID as Qt reads it on X11, so that a
 * monitor keeps its identifier across sessions; without an EDID, KWin's own make, model and serial.
 */
std::vector<RawScreen> rawScreens(const std::vector<KWinOutput>& outputs, const QStringList& order);

} // namespace KWinOutputLayout

} // namespace pellory
