#pragma once

#include <QString>

namespace pellory {

/**
 * `text` made safe to print as (part of) one terminal line: control
 * characters (C0, DEL, C1), line and paragraph separators and the
 * bidirectional embedding, override, isolate and mark characters are each
 * replaced by a space.
 */
QString terminalSafe(const QString& text);

} // namespace pellory
