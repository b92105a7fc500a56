#pragma once

#include "platform/ScreenSource.h"

#include <QRect>
#include <QString>
#include <vector>

namespace pellory {

/** What the windowing system tells about one monitor, before conversion. */
struct RawScreen {
    QString outputName; ///< RandR output or user-defined monitor name
    QString manufacturer;
    QString model;
    QString serialNumber;
    QRect nativeGeometry; ///< root pixels, origin top-left, y down
    double devicePixelRatio = 1.0;
    bool isPrimary = false;
};

/**
 * Turns monitors into screens: primary first, then by position (left to right,
 * top to bottom); frames relative to the primary's lower-left corner with y up.
 */
namespace ScreenLayout {

std::vector<ScreenInfo> describe(std::vector<RawScreen> screens);

/** 32-bit FNV-1a over the UTF-8 text: the same on every run and machine. */
quint32 stableHash(const QString& text);

} // namespace ScreenLayout

} // namespace pellory
