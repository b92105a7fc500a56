#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/AppId.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <glib.h>
#include <memory>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(autostart, "pellory.autostart")

// Says that Pellory wrote the entry, and may move or replace it.
constexpr char ownerKey[] = "X-Pellory-LoginItem";

QString defaultConfigHome() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A relative XDG_CONFIG_HOME is invalid and must be ignored; Qt 6.4 hands it back as it stands.
    if (QDir::isRelativePath(location))
        return QDir::homePath() + QStringLiteral("/.config");
    return location;
}

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

QString keyString(GKeyFile* file, const char* key) {
    gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

/**
 * Whether Pellory wrote the entry: it says so, or (written before it said so)
 * it is named Pellory and its Exec line runs its TryExec program quoted as
 * Pellory quotes it, which an entry written by hand or copied from the
 * applications menu does not do.
 */
bool isPelloryEntry(GKeyFile* file) {
    if (g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, ownerKey, nullptr))
        return true;
    const QString program = keyString(file, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
    return !program.isEmpty() && keyString(file, G_KEY_FILE_DESKTOP_KEY_NAME) == QLatin1String("Pellory") &&
           keyString(file, G_KEY_FILE_DESKTOP_KEY_EXEC) == XdgAutostartLoginItem::execValue(program);
}

bool exists(const QString& path) {
    // A dangling link is still an entry the session tries to read.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString configHome)
    : m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : std::move(executablePath)) {
    if (configHome.isEmpty())
        configHome = defaultConfigHome();
    m_entryPath = configHome + QStringLiteral("/autostart/") + appId() + QStringLiteral(".desktop");
    m_legacyEntryPath = configHome + QStringLiteral("/autostart/pellory.desktop");
}

QString XdgAutostartLoginItem::migrateLegacyEntry() {
    if (!QFileInfo(m_legacyEntryPath).isFile())
        return m_entryPath;
    KeyFile legacy(g_key_file_new());
    const QByteArray legacyName = QFile::encodeName(m_legacyEntryPath);
    // Whose an unreadable entry is cannot be told: it stays as it is.
    if (!g_key_file_load_from_file(legacy.get(), legacyName.constData(),
                                   GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                   nullptr) ||
        !isPelloryEntry(legacy.get()))
        return m_entryPath;

    if (exists(m_entryPath)) {
        // The current entry already says whether Pellory starts; the old one would start it a second time.
        if (!QFile::remove(m_legacyEntryPath))
            qCWarning(autostart).noquote() << "cannot remove the old login entry" << m_legacyEntryPath;
        return m_entryPath;
    }
    // A rename, so that at no moment both entries (or neither) exist; Hidden and the program move along.
    if (std::rename(legacyName.constData(), QFile::encodeName(m_entryPath).constData()) != 0) {
        qCWarning(autostart).noquote() << "cannot move the login entry" << m_legacyEntryPath << "to"
                                       << m_entryPath << ":" << QString::fromLocal8Bit(std::strerror(errno));
        return m_legacyEntryPath;
    }
    // The old icon name is no longer installed; the session's list of startup programs shows this one.
    g_key_file_set_string(legacy.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON,
                          appId().toUtf8().constData());
    g_key_file_set_boolean(legacy.get(), G_KEY_FILE_DESKTOP_GROUP, ownerKey, TRUE);
    gsize length = 0;
    gchar* data = g_key_file_to_data(legacy.get(), &length, nullptr);
    const QByteArray entry(data, qsizetype(length));
    g_free(data);
    // Failing leaves the moved entry, which starts Pellory as before.
    QString error;
    if (!PrivateFiles::writeAtomically(m_entryPath, entry, &error))
        qCWarning(autostart).noquote() << error;
    return m_entryPath;
}

QString XdgAutostartLoginItem::execValue(const QString& program) {
    // The Exec rules: the program is one quoted argument in which ", `, $ and \ take a backslash, and a
    // literal % is doubled so that it is not read as a field code. The key file adds its own escapes.
    QString argument = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            argument += u'\\';
        if (c == u'%')
            argument += u'%';
        argument += c;
    }
    argument += u'"';
    return argument;
}

bool XdgAutostartLoginItem::isEnabled() {
    const QString path = migrateLegacyEntry();
    if (!QFileInfo(path).isFile())
        return false;
    KeyFile file(g_key_file_new());
    // An entry that cannot be read still exists; saying "on" lets the next enable() repair it.
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr))
        return true;
    return !g_key_file_get_boolean(file.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN,
                                   nullptr);
}

std::optional<QString> XdgAutostartLoginItem::enable() {
    // Where an old entry could not move, it is rewritten in place rather than joined by a second one.
    const QString path = migrateLegacyEntry();
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        return QStringLiteral("Could not create %1").arg(directory);

    // TryExec lets the desktop skip the entry once the binary is gone (the package removed) instead of
    // failing at every login; the user's own entry is out of reach of the package manager.
    KeyFile file(g_key_file_new());
    GKeyFile* f = file.get();
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_NAME, "Pellory");
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_COMMENT, "Workspace manager");
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_ICON, appId().toUtf8().constData());
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          execValue(m_executablePath).toUtf8().constData());
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, m_executablePath.toUtf8().constData());
    g_key_file_set_boolean(f, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    g_key_file_set_boolean(f, group, "X-GNOME-Autostart-enabled", TRUE);
    g_key_file_set_boolean(f, group, ownerKey, TRUE);
    gsize length = 0;
    gchar* data = g_key_file_to_data(f, &length, nullptr);
    const QByteArray entry(data, qsizetype(length));
    g_free(data);
    // A half-written entry on a full disk would leave the session starting nothing.
    QString error;
    if (!PrivateFiles::writeAtomically(path, entry, &error))
        return error;
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::disable() {
    QFile file(migrateLegacyEntry());
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace pellory
