#pragma once

#include <QString>

namespace pellory {

/**
 * The per-user application-support directory: $XDG_DATA_HOME when it is an
 * absolute path (a relative one is invalid and ignored), else ~/.local/share.
 */
QString applicationSupportDirectory();

} // namespace pellory
