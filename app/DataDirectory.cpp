#include "app/DataDirectory.h"

#include <QDir>
#include <QStandardPaths>

namespace pellory {

QString applicationSupportDirectory() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME must be ignored, and Qt 6.4 hands it back as it stands: the data
    // would land wherever the app happened to be started.
    if (QDir::isRelativePath(location))
        return QDir::homePath() + QStringLiteral("/.local/share");
    return location;
}

} // namespace pellory
