#pragma once

#include <QString>
#include <QStringList>

/** The script that reopens saved URLs in a browser. Pure. */
namespace pellory::BrowserRestoreScript {

/** The restore script (10 lines) for this browser and these URL strings. */
QString script(const QString& bundleIdentifier, const QStringList& urls);

/** A string as a script literal: backslashes doubled, then quotes escaped, then enclosed in quotes. */
QString quoted(const QString& text);

} // namespace pellory::BrowserRestoreScript
