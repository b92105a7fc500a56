#include "platform/linux/FirefoxProfiles.h"

#include <QDir>
#include <QMap>
#include <vector>

namespace pellory::FirefoxProfiles {

namespace {

struct Section {
    QString name;
    QMap<QString, QString> values;
};

std::vector<Section> parseIni(const QByteArray& text) {
    std::vector<Section> sections;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || sections.empty())
            continue;
        sections.back().values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return sections;
}

QString resolved(const QString& root, const QString& path, bool isRelative) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(isRelative && QDir::isRelativePath(path) ? QDir(root).filePath(path) : path);
}

} // namespace

QStringList defaultProfileDirectories(const QByteArray& profilesIni, const QString& rootDirectory) {
    const std::vector<Section> sections = parseIni(profilesIni);
    QStringList directories;
    const auto add = [&directories](const QString& directory) {
        if (!directory.isEmpty() && !directories.contains(directory))
            directories.push_back(directory);
    };

    // An install's Default is written relative to the root unless it is absolute.
    for (const Section& section : sections) {
        if (section.name.startsWith(QLatin1String("Install")))
            add(resolved(rootDirectory, section.values.value(QStringLiteral("Default")), true));
    }

    std::vector<const Section*> profiles;
    for (const Section& section : sections) {
        if (section.name.startsWith(QLatin1String("Profile")) &&
            section.values.contains(QStringLiteral("Path")))
            profiles.push_back(&section);
    }
    const auto directoryOf = [&rootDirectory](const Section& profile) {
        return resolved(rootDirectory, profile.values.value(QStringLiteral("Path")),
                        profile.values.value(QStringLiteral("IsRelative"), QStringLiteral("1")) !=
                            QLatin1String("0"));
    };
    for (const Section* profile : profiles) {
        if (profile->values.value(QStringLiteral("Default")) == QLatin1String("1"))
            add(directoryOf(*profile));
    }
    if (profiles.size() == 1)
        add(directoryOf(*profiles.front()));
    return directories;
}

} // namespace pellory::FirefoxProfiles
