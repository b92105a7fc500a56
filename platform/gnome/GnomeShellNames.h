#pragma once

#include "platform/AppId.h"

#include <QString>

namespace pellory::GnomeShellNames {

/** Pellory's own bus name: the extension answers only its current owner. */
inline QString client() { return appId(); }
/** Where Pellory's own object (the panel's place, for the top-bar button) lives. */
inline QString clientPath() { return QStringLiteral("/com/pellory/Pellory"); }

/** The extension's bus name, object and interface (version 1). */
inline QString service() { return QStringLiteral("com.pellory.Pellory.Shell"); }
inline QString servicePath() { return QStringLiteral("/com/pellory/Pellory/Shell"); }
inline QString serviceInterface() { return QStringLiteral("com.pellory.Pellory.Shell1"); }

/** The extension as GNOME Shell knows it. */
inline QString extensionUuid() { return QStringLiteral("pellory@pellory.com"); }

} // namespace pellory::GnomeShellNames
