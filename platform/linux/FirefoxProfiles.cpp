#include "platform/linux/FirefoxProfiles.h"

#include <QDir>
#include <glib.h>
#include <memory>
#include <vector>

namespace pellory::FirefoxProfiles {

namespace {

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct GroupsDeleter {
    void operator()(gchar** groups) const { g_strfreev(groups); }
};

/**
 * A key's text exactly as written: Firefox's own reader knows no escapes, so a
 * backslash in a path stays one. Empty when the key is missing.
 */
QString rawValue(GKeyFile* file, const char* group, const char* key) {
    gchar* value = g_key_file_get_value(file, group, key, nullptr);
    const QString text = value ? QString::fromUtf8(value).trimmed() : QString();
    g_free(value);
    return text;
}

QString resolved(const QString& root, const QString& path, bool isRelative) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(isRelative && QDir::isRelativePath(path) ? QDir(root).filePath(path) : path);
}

} // namespace

QStringList defaultProfileDirectories(const QByteArray& profilesIni, const QString& rootDirectory) {
    QStringList directories;
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), profilesIni.constData(), gsize(profilesIni.size()),
                                   G_KEY_FILE_NONE, nullptr))
        return directories;
    const auto add = [&directories](const QString& directory) {
        if (!directory.isEmpty() && !directories.contains(directory))
            directories.push_back(directory);
    };

    // Groups come in file order, which is the order of preference among installs.
    const std::unique_ptr<gchar*, GroupsDeleter> groups(g_key_file_get_groups(file.get(), nullptr));
    std::vector<const char*> profiles;
    for (gchar** group = groups.get(); *group; ++group) {
        if (g_str_has_prefix(*group, "Install")) {
            // An install's Default is written relative to the root unless it is absolute.
            add(resolved(rootDirectory, rawValue(file.get(), *group, "Default"), true));
        } else if (g_str_has_prefix(*group, "Profile") &&
                   g_key_file_has_key(file.get(), *group, "Path", nullptr)) {
            profiles.push_back(*group);
        }
    }
    const auto directoryOf = [&](const char* profile) {
        const bool relative = rawValue(file.get(), profile, "IsRelative") != QLatin1String("0");
        return resolved(rootDirectory, rawValue(file.get(), profile, "Path"), relative);
    };
    for (const char* profile : profiles) {
        if (rawValue(file.get(), profile, "Default") == QLatin1String("1"))
            add(directoryOf(profile));
    }
    if (profiles.size() == 1)
        add(directoryOf(profiles.front()));
    return directories;
}

} // namespace pellory::FirefoxProfiles
