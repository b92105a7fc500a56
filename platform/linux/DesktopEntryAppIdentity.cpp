/*
 * Works out which application a window belongs to from the hints its owner gives. resolve() goes
 * from the most explicit hint to the least, namely declared ids, startup class, entry id and
 * process executable, and returns at the first match in the desktop entry index, which is either
 * created here or supplied by the caller.
 */
#include "platform/linux/DesktopEntryAppIdentity.h"

#include <QFileInfo>

namespace pellory {

namespace {

// The final true marks an identity backed by an installed entry; resolve() passes false for the
// others.
AppIdentity fromEntry(const DesktopEntry& entry) {
    return {entry.id, entry.name.isEmpty() ? std::nullopt : std::optional<QString>(entry.name), true};
}

// A bare ".desktop" becomes empty, which resolve() skips.
QString withoutDesktopSuffix(QString id) {
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

} // namespace

// m_entries is initialised from *m_ownEntries, so m_ownEntries must stay declared before it.
DesktopEntryAppIdentity::DesktopEntryAppIdentity()
    : m_ownEntries(std::make_unique<DesktopEntryIndex>()), m_entries(*m_ownEntries) {}

DesktopEntryAppIdentity::DesktopEntryAppIdentity(DesktopEntryIndex& entries) : m_entries(entries) {}

AppIdentity DesktopEntryAppIdentity::resolve(const WindowOwnerHints& hints) {
    const QString& wmClass = hints.wmClass;
    const QString& instance = hints.wmInstance;
    std::optional<QString> fallbackName;
    if (!wmClass.isEmpty())
        fallbackName = wmClass;
    else if (!instance.isEmpty())
        fallbackName = instance;

    // A toolkit that names its application says so outright; trust it even
    // when no entry is installed under that name (it may be launched by D-Bus).
    for (const QString& declaredId : hints.declaredIds) {
        const QString declared = withoutDesktopSuffix(declaredId);
        if (declared.isEmpty())
            continue;
        if (auto entry = m_entries.byId(declared))
            return fromEntry(*entry);
        // The first non-empty declared id settles the matter, so later ones are not tried.
        return {declared, fallbackName, false};
    }
    for (const QString& name : {wmClass, instance}) {
        if (auto entry = m_entries.byStartupWMClass(name))
            return fromEntry(*entry);
    }
    for (const QString& name : {wmClass, instance}) {
        if (name.isEmpty())
            continue;
        if (auto entry = m_entries.byId(name.toLower()))
            return fromEntry(*entry);
    }
    if (hints.pid) {
        // The link resolves to an empty path if the process has ended.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(*hints.pid)).canonicalFilePath();
        if (auto entry = m_entries.byExecutable(exe))
            return fromEntry(*entry);
    }
    return {fallbackName, fallbackName, false};
}

} // namespace pellory
