#pragma once

#include <QtGlobal>

namespace pellory {

/**
 * The longest name a workspace may be given, in UTF-16 code units (what
 * QString::size() counts, and what a text field limits).
 */
inline constexpr qsizetype maxWorkspaceNameLength = 256;

} // namespace pellory
