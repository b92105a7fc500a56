#pragma once

#include <QByteArray>
#include <optional>

namespace pellory {

/**
 * The font resolution a desktop announces for its X screen, from which Qt
 * derives the scale factor of every screen there (dots per inch / 96). Both
 * sources are read the way Qt reads them, so that a command that reads them
 * itself arrives at the factor the running instance sees.
 */
namespace XftDpi {

/** The "Xft.dpi:" line of the root window's RESOURCE_MANAGER text; nullopt when absent or unreadable. */
std::optional<int> fromResources(const QByteArray& resources);

/**
 * The Xft/DPI setting (1024ths of a dot per inch) of an XSETTINGS manager's
 * _XSETTINGS_SETTINGS blob, in whole dots per inch; nullopt when absent or the
 * blob is malformed. A manager's value wins over the resource.
 */
std::optional<int> fromXSettings(const QByteArray& settings);

} // namespace XftDpi

} // namespace pellory
