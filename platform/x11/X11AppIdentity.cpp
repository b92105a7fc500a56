/*
 * Matches a window's properties against the index of desktop entries, from the most explicit claim
 * to the weakest. The first entry found ends the search through fromEntry(), and the WM_CLASS text
 * is kept aside for windows that match none.
 */
#include "platform/x11/X11AppIdentity.h"

#include "platform/linux/DesktopEntryIndex.h"

#include <QFileInfo>

namespace pellory {

namespace {

X11AppIdentity fromEntry(const DesktopEntry& entry) {
    return {entry.id, entry.name.isEmpty() ? std::nullopt : std::optional<QString>(entry.name), true};
}

// "org.kde.dolphin.desktop" becomes "org.kde.dolphin", the form byId() is asked for; an ID without
// the suffix passes unchanged.
QString withoutDesktopSuffix(QString id) {
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

} // namespace

X11AppIdentity resolveAppIdentity(const X11WindowInfo& window, DesktopEntryIndex& entries) {
    const QString& wmClass = window.windowClass;
    const QString& instance = window.instance;
    std::optional<QString> fallbackName;
    if (!wmClass.isEmpty())
        fallbackName = wmClass;
    else if (!instance.isEmpty())
        fallbackName = instance;

    // A toolkit that names its application says so outright; trust it even
    // when no entry is installed under that name (it may be launched by D-Bus).
    for (const QString& declared : {window.gtkApplicationId, withoutDesktopSuffix(window.kdeDesktopFile)}) {
        if (declared.isEmpty())
            continue;
        if (auto entry = entries.byId(declared))
            return fromEntry(*entry);
        // A declared ID ends the search here, so the weaker WM_CLASS and executable rules cannot
        // override it.
        return {declared, fallbackName, false};
    }
    for (const QString& name : {wmClass, instance}) {
        if (auto entry = entries.byStartupWMClass(name))
            return fromEntry(*entry);
    }
    for (const QString& name : {wmClass, instance}) {
        if (name.isEmpty())
            continue;
        if (auto entry = entries.byId(name.toLower()))
            return fromEntry(*entry);
    }
    if (window.pid) {
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(*window.pid)).canonicalFilePath();
        if (auto entry = entries.byExecutable(exe))
            return fromEntry(*entry);
    }
    // With class and instance both empty, identifier and name are nullopt.
    return {fallbackName, fallbackName, false};
}

} // namespace pellory
