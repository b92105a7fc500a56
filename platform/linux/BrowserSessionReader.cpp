#include "platform/linux/BrowserSessionReader.h"

#include "platform/linux/ChromiumSession.h"
#include "platform/linux/FirefoxProfiles.h"
#include "platform/linux/FirefoxSession.h"
#include "platform/linux/JsonReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace pellory {

namespace {

// Session files of a few hundred tabs stay far below these; anything larger
// is not read at all rather than loaded into memory.
constexpr qint64 maximumFirefoxFileSize = 64 * 1024 * 1024;
constexpr qint64 maximumChromiumFileSize = 64 * 1024 * 1024;
constexpr qint64 maximumLocalStateSize = 8 * 1024 * 1024;

enum class Family { firefox, chromium };

std::optional<Family> familyOf(const QString& bundleIdentifier) {
    if (bundleIdentifier == QLatin1String("firefox") || bundleIdentifier == QLatin1String("firefox-esr") ||
        bundleIdentifier == QLatin1String("org.mozilla.firefox"))
        return Family::firefox;
    if (bundleIdentifier == QLatin1String("google-chrome") || bundleIdentifier == QLatin1String("chromium") ||
        bundleIdentifier == QLatin1String("microsoft-edge") ||
        bundleIdentifier == QLatin1String("brave-browser"))
        return Family::chromium;
    return std::nullopt;
}

std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    QByteArray data = file.read(limit + 1);
    if (data.size() > limit)
        return std::nullopt;
    return data;
}

struct Candidate {
    QString path;
    QDateTime modified;
};

// Newest first: of several profiles or packagings only the running browser
// keeps its session file fresh.
void sortNewestFirst(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
}

// profile.last_used of Local State, read in one pass: the file also holds
// the browser's settings for every profile and site, and a document tree of it
// would cost far more than the one string wanted. Empty when it is missing or
// the file is not JSON.
QString lastUsedProfileName(const QByteArray& localState) {
    using Token = JsonReader::Token;
    JsonReader reader(localState, 1024);
    if (reader.next() != Token::beginObject)
        return {};
    QByteArrayView lastUsed;
    for (Token token = reader.next(); token != Token::endObject; token = reader.next()) {
        if (token != Token::key)
            return {};
        const bool isProfile = reader.stringIs(QLatin1StringView("profile"));
        token = reader.next();
        if (!isProfile || token != Token::beginObject) {
            if (isProfile)
                lastUsed = {};
            if (!reader.skip(token))
                return {};
            continue;
        }
        lastUsed = {};
        for (token = reader.next(); token != Token::endObject; token = reader.next()) {
            if (token != Token::key)
                return {};
            const bool isLastUsed = reader.stringIs(QLatin1StringView("last_used"));
            token = reader.next();
            if (isLastUsed)
                lastUsed = token == Token::string ? reader.rawString() : QByteArrayView();
            if (!reader.skip(token))
                return {};
        }
    }
    if (reader.next() != Token::end)
        return {};
    return JsonReader::decoded(lastUsed);
}

QString lastUsedChromiumProfile(const QString& root) {
    const std::optional<QByteArray> localState =
        readSmallFile(QDir(root).filePath(QStringLiteral("Local State")), maximumLocalStateSize);
    if (localState) {
        const QString lastUsed = lastUsedProfileName(*localState);
        // A profile folder name, never a path: it must stay inside the root.
        if (!lastUsed.isEmpty() && !lastUsed.contains(QLatin1Char('/')) && lastUsed != QLatin1String(".") &&
            lastUsed != QLatin1String(".."))
            return lastUsed;
    }
    return QStringLiteral("Default");
}

} // namespace

BrowserSessionReader::BrowserSessionReader(QString homeDirectory, QString configHome)
    : m_home(std::move(homeDirectory)), m_configHome(std::move(configHome)) {}

BrowserSessionReader BrowserSessionReader::forCurrentUser() {
    const QString home = QDir::homePath();
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir(home).filePath(QStringLiteral(".config"));
    return BrowserSessionReader(home, configHome);
}

bool BrowserSessionReader::knows(const QString& bundleIdentifier) const {
    return familyOf(bundleIdentifier).has_value();
}

QStringList BrowserSessionReader::dataRoots(const QString& bundleIdentifier) const {
    const QDir home(m_home);
    const QDir config(m_configHome);
    const QString classicFirefox = home.filePath(QStringLiteral(".mozilla/firefox"));
    const QString xdgFirefox = config.filePath(QStringLiteral("mozilla/firefox"));
    const QString snapFirefox = home.filePath(QStringLiteral("snap/firefox/common/.mozilla/firefox"));
    const QString flatpakFirefox =
        home.filePath(QStringLiteral(".var/app/org.mozilla.firefox/.mozilla/firefox"));
    const QString flatpakXdgFirefox =
        home.filePath(QStringLiteral(".var/app/org.mozilla.firefox/config/mozilla/firefox"));

    if (bundleIdentifier == QLatin1String("firefox"))
        return {classicFirefox, xdgFirefox, snapFirefox, flatpakFirefox, flatpakXdgFirefox};
    if (bundleIdentifier == QLatin1String("firefox-esr"))
        return {classicFirefox, xdgFirefox};
    if (bundleIdentifier == QLatin1String("org.mozilla.firefox"))
        return {flatpakFirefox, flatpakXdgFirefox, classicFirefox};
    if (bundleIdentifier == QLatin1String("google-chrome"))
        return {config.filePath(QStringLiteral("google-chrome"))};
    if (bundleIdentifier == QLatin1String("chromium"))
        return {config.filePath(QStringLiteral("chromium")),
                home.filePath(QStringLiteral("snap/chromium/common/chromium"))};
    if (bundleIdentifier == QLatin1String("microsoft-edge"))
        return {config.filePath(QStringLiteral("microsoft-edge"))};
    if (bundleIdentifier == QLatin1String("brave-browser"))
        return {config.filePath(QStringLiteral("BraveSoftware/Brave-Browser"))};
    return {};
}

std::optional<QStringList> BrowserSessionReader::currentURLs(const QString& bundleIdentifier) const {
    const std::optional<Family> family = familyOf(bundleIdentifier);
    if (!family)
        return std::nullopt;
    const QStringList roots = dataRoots(bundleIdentifier);
    return *family == Family::firefox ? readFirefox(roots) : readChromium(roots);
}

std::optional<QStringList> BrowserSessionReader::readFirefox(const QStringList& roots) const {
    std::vector<Candidate> candidates;
    for (const QString& root : roots) {
        const std::optional<QByteArray> ini =
            readSmallFile(QDir(root).filePath(QStringLiteral("profiles.ini")), maximumLocalStateSize);
        if (!ini)
            continue;
        for (const QString& profile : FirefoxProfiles::defaultProfileDirectories(*ini, root)) {
            const QFileInfo session(
                QDir(profile).filePath(QStringLiteral("sessionstore-backups/recovery.jsonlz4")));
            if (session.isFile())
                candidates.push_back({session.filePath(), session.lastModified()});
        }
    }
    sortNewestFirst(candidates);
    for (const Candidate& candidate : candidates) {
        if (std::optional<QByteArray> data = readSmallFile(candidate.path, maximumFirefoxFileSize)) {
            if (std::optional<QStringList> urls = FirefoxSession::selectedTabURLsFromFile(*data))
                return urls;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> BrowserSessionReader::readChromium(const QStringList& roots) const {
    std::vector<Candidate> candidates;
    for (const QString& root : roots) {
        const QDir profile(QDir(root).filePath(lastUsedChromiumProfile(root)));
        const QDir sessions(profile.filePath(QStringLiteral("Sessions")));
        for (const QFileInfo& file : sessions.entryInfoList({QStringLiteral("Session_*")}, QDir::Files))
            candidates.push_back({file.filePath(), file.lastModified()});
        // Browsers before the Sessions folder kept one file in the profile.
        const QFileInfo legacy(profile.filePath(QStringLiteral("Current Session")));
        if (legacy.isFile())
            candidates.push_back({legacy.filePath(), legacy.lastModified()});
    }
    sortNewestFirst(candidates);
    for (const Candidate& candidate : candidates) {
        if (std::optional<QByteArray> data = readSmallFile(candidate.path, maximumChromiumFileSize)) {
            if (std::optional<QStringList> urls = ChromiumSession::selectedTabURLs(*data))
                return urls;
        }
    }
    return std::nullopt;
}

} // namespace pellory
