#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <glib.h>
#include <memory>

namespace pellory {

namespace {

QString defaultConfigHome() {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

/** `text` under the escaping rules of every string value in a desktop entry. */
QString stringValue(const QString& text) {
    QString value;
    for (const QChar c : text) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString configHome)
    : m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : std::move(executablePath)) {
    if (configHome.isEmpty())
        configHome = defaultConfigHome();
    m_entryPath = configHome + QStringLiteral("/autostart/pellory.desktop");
}

QString XdgAutostartLoginItem::execValue(const QString& program) {
    // Two layers of escaping. First the Exec rules: the program is one quoted argument in which ", `, $
    // and \ take a backslash, and a literal % is doubled so that it is not read as a field code.
    QString argument = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            argument += u'\\';
        if (c == u'%')
            argument += u'%';
        argument += c;
    }
    argument += u'"';
    // Then the rules of every string value in a desktop entry.
    return stringValue(argument);
}

bool XdgAutostartLoginItem::isEnabled() {
    if (!QFileInfo(m_entryPath).isFile())
        return false;
    std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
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
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Pellory\n"
                                         "Comment=Workspace manager\n"
                                         "Icon=pellory\n"
                                         "Exec=%1\n"
                                         "TryExec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(m_executablePath), stringValue(m_executablePath));
    // A half-written entry on a full disk would leave the session starting nothing.
    QString error;
    if (!PrivateFiles::writeAtomically(m_entryPath, entry.toUtf8(), &error))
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
