#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <glib.h>
#include <memory>

namespace pellory {

namespace {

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

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString configHome)
    : m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : std::move(executablePath)) {
    if (configHome.isEmpty())
        configHome = defaultConfigHome();
    m_entryPath = configHome + QStringLiteral("/autostart/pellory.desktop");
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
    if (!QFileInfo(m_entryPath).isFile())
        return false;
    KeyFile file(g_key_file_new());
    // An entry that cannot be read still exists; saying "on" lets the next enable() repair it.
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(m_entryPath).constData(), G_KEY_FILE_NONE,
                                   nullptr))
        return true;
    return !g_key_file_get_boolean(file.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN,
                                   nullptr);
}

std::optional<QString> XdgAutostartLoginItem::enable() {
    const QString directory = QFileInfo(m_entryPath).absolutePath();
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
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_ICON, "pellory");
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          execValue(m_executablePath).toUtf8().constData());
    g_key_file_set_string(f, group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, m_executablePath.toUtf8().constData());
    g_key_file_set_boolean(f, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    g_key_file_set_boolean(f, group, "X-GNOME-Autostart-enabled", TRUE);
    gsize length = 0;
    gchar* data = g_key_file_to_data(f, &length, nullptr);
    const QByteArray entry(data, qsizetype(length));
    g_free(data);
    // A half-written entry on a full disk would leave the session starting nothing.
    QString error;
    if (!PrivateFiles::writeAtomically(m_entryPath, entry, &error))
        return error;
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::disable() {
    QFile file(m_entryPath);
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace pellory
