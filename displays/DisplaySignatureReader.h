#pragma once

#include "model/DisplayDescriptor.h"
#include "model/DisplaySignature.h"
#include "platform/ScreenSource.h"

#include <QString>
#include <optional>
#include <vector>

/** Reading display signatures from the platform's screens. Main thread only. */
namespace pellory::DisplaySignatureReader {

/**
 * The descriptor of one screen (nullopt for a screen without a display id).
 * The frame keeps the display convention; the screen is primary exactly when
 * its origin is (0, 0).
 */
std::optional<DisplayDescriptor> descriptor(const ScreenInfo& screen);

/** "Name 1920.0x1080.0 + Other 2560.0x1440.0"; "No displays" when empty. */
QString summary(const std::vector<DisplayDescriptor>& displays);

/** A size as the shortest decimal that reads back exactly, always with a fraction ("1920.0", "982.5"). */
QString formatNumber(double value);

/** The displays connected now, in the source's order; screens without an id are left out. */
DisplaySignature current(ScreenSource& screens);

} // namespace pellory::DisplaySignatureReader
