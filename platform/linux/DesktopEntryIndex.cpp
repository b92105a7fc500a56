#include "platform/linux/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>

namespace pellory {

namespace {

QString fromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// A program that runs other programs says nothing about which application a
// process is: every shell script's /proc/PID/exe is the shell.
bool isLauncherProgram(const QString& path) {
    static const QRegularExpression launcher(QStringLiteral(
        "^(env|sh|bash|dash|zsh|ksh|fish|python[0-9.]*|perl[0-9.]*|ruby[0-9.]*|node|nodejs|java|"
        "mono|wine|wine64|flatpak|snap|gjs|qml|qmlscene|xdg-open|gtk-launch|busybox)$"));
    return launcher.match(QFileInfo(path).fileName()).hasMatch();
}

QString canonicalExecutable(const QByteArray& program) {
    if (program.isEmpty())
        return {};
    QString path;
    if (g_path_is_absolute(program.constData())) {
        path = QString::fromLocal8Bit(program);
    } else {
        char* found = g_find_program_in_path(program.constData());
        path = found ? QString::fromLocal8Bit(found) : QString();
        g_free(found);
    }
    if (path.isEmpty())
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return isLauncherProgram(canonical) ? QString() : canonical;
}

// The raw times of the folder: QFileInfo's would be turned into local time,
// which asks the C library to check /etc/localtime again for every lookup.
QString folderStamp(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return folder + QStringLiteral(":absent");
    return QStringLiteral("%1:%2.%3:%4.%5")
        .arg(folder)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec)
        .arg(info.st_ctim.tv_sec)
        .arg(info.st_ctim.tv_nsec);
}

} // namespace

QStringList DesktopEntryIndex::applicationFolders() {
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (QString& folder : folders)
        folder = QDir::cleanPath(folder);
    folders.removeDuplicates();
    return folders;
}

// The folders are walked here rather than listed by g_app_info_get_all() and
// watched through GAppInfoMonitor: GLib reads the XDG folders once per process,
// so it would never follow a changed $XDG_DATA_HOME or $XDG_DATA_DIRS; it learns
// of new entries from inotify on its worker thread, so an entry installed just
// before a lookup could still be missing (a folder created later is noticed only
// by polling, seconds afterwards); and the monitor signals only on a main loop of
// the thread that made it, which the worker threads asking here do not run.
// Comparing the folders' times on each lookup costs a few stat calls and is
// never behind. Each entry is still parsed by GIO itself.
void DesktopEntryIndex::refreshLocked() {
    const QStringList folders = applicationFolders();
    QStringList stamps;
    for (const QString& folder : folders)
        stamps << folderStamp(folder);
    if (stamps == m_folderStamps)
        return;
    m_folderStamps = stamps;
    m_entries.clear();

    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The first folder that holds an ID owns it, even when that entry is
            // hidden or unusable: it masks the ones below.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData());
            if (!info)
                continue;
            if (!g_desktop_app_info_get_is_hidden(info)) {
                const char* program = g_app_info_get_executable(G_APP_INFO(info));
                m_entries.push_back({{id, fromUtf8(g_app_info_get_name(G_APP_INFO(info))),
                                      fromUtf8(g_desktop_app_info_get_startup_wm_class(info)), QString()},
                                     QByteArray(program ? program : "")});
            }
            g_object_unref(info);
        }
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Indexed& a, const Indexed& b) { return a.entry.id < b.entry.id; });
}

const DesktopEntry& DesktopEntryIndex::resolvedLocked(Indexed& indexed) {
    if (!indexed.resolved) {
        indexed.entry.executable = canonicalExecutable(indexed.program);
        indexed.resolved = true;
    }
    return indexed.entry;
}

template <typename Pred> std::optional<DesktopEntry> DesktopEntryIndex::findFirstLocked(Pred pred) {
    refreshLocked();
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Indexed& i) { return pred(i.entry); });
    if (it == m_entries.end())
        return std::nullopt;
    return resolvedLocked(*it);
}

std::optional<DesktopEntry> DesktopEntryIndex::byId(const QString& id) {
    std::lock_guard lock(m_mutex);
    return findFirstLocked([&](const DesktopEntry& e) { return e.id == id; });
}

std::optional<DesktopEntry> DesktopEntryIndex::byStartupWMClass(const QString& wmClass) {
    if (wmClass.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return findFirstLocked([&](const DesktopEntry& e) { return e.startupWMClass == wmClass; });
}

std::optional<DesktopEntry> DesktopEntryIndex::byExecutable(const QString& canonicalPath) {
    if (canonicalPath.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    refreshLocked();
    std::optional<DesktopEntry> found;
    for (Indexed& indexed : m_entries) {
        const DesktopEntry& entry = resolvedLocked(indexed);
        if (entry.executable != canonicalPath)
            continue;
        // Entries that share a program (an interpreter, a runtime, a launcher
        // that starts several apps) do not tell which of them this process is.
        if (found)
            return std::nullopt;
        found = entry;
    }
    return found;
}

} // namespace pellory
