#include "app/DataDirectory.h"

#include <QDir>

namespace pellory {

QString applicationSupportDirectory() {
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace pellory
