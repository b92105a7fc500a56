#pragma once

#include <QString>

namespace pellory {

/**
 * Replaces this process with Pellory's program `name` (pellory-desktop,
 * pellory-command), with the same arguments: the one beside this program (a
 * build tree), else the installed one. Returns only when that failed, with the
 * exit status, having said why.
 */
int becomeSiblingProgram(const QString& name, char** argv);

} // namespace pellory
