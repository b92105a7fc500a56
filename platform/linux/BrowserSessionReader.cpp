/*
 * Finds the windows a browser has recorded on disk, given its desktop identifier. dataRoots()
 * names the folders to search, candidates() collects the session files in them and sorts them
 * newest first, and readFirst() goes down that list until FirefoxSession or ChromiumSession
 * accepts a file. currentSession() and lastSession() differ only in the flag they pass to
 * candidates(), while currentSessionWritten() stops there and parses no session. The object keeps
 * just two folder paths, so each call looks at the disk afresh and no order of calls is needed.
 */
#include "platform/linux/BrowserSessionReader.h"

#include "platform/linux/ChromiumSession.h"
#include "platform/linux/FirefoxProfiles.h"
#include "platform/linux/FirefoxSession.h"
#include "platform/linux/FirefoxStartup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace pellory {

namespace {

// Session files of a few hundred tabs stay far below these; anything larger
// is not read at all rather than loaded into memory.
constexpr qint64 maximumFirefoxFileSize = 64 * 1024 * 1024;
constexpr qint64 maximumChromiumFileSize = 64 * 1024 * 1024;
// Also the limit for profiles.ini in candidates().
constexpr qint64 maximumLocalStateSize = 8 * 1024 * 1024;
// Bounds LastUsedProfile::m_open: the 1025th nested container ends the parse, and the profile
// falls back to "Default".
constexpr std::size_t maximumLocalStateDepth = 1024;

enum class Family { firefox, chromium };

// Matches are exact and case-sensitive. A new identifier needs a line here and one in dataRoots():
// without this one candidates() returns before it looks at any folder, without the other knows()
// says true but nothing is ever found.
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

// nullopt means the file could not be opened or is over the limit. An empty file gives an empty
// array instead, and the caller's parser decides about it.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // The file may grow after the size check, so one byte more than allowed is requested: with a
    // limit of 8, getting 9 bytes back shows it is too large, and memory use stays bounded.
    QByteArray data = file.read(limit + 1);
    if (data.size() > limit)
        return std::nullopt;
    return data;
}

// profile.last_used of Local State, read in one pass: the file also holds
// the browser's settings for every profile and site, and a document tree of it
// would cost far more than the one string wanted. As in the browser's reading,
// a repeated member replaces the earlier one.
class LastUsedProfile final : public nlohmann::json_sax<nlohmann::json> {
public:
    /** Empty when the member is missing or the file is not JSON. */
    QString read(const QByteArray& localState) && {
        // The parse fails as soon as one handler below returns false, and a string found before
        // that point is dropped. Nothing resets the members, so one object serves one parse.
        if (!nlohmann::json::sax_parse(localState.cbegin(), localState.cend(), this))
            return {};
        return QString::fromStdString(m_lastUsed);
    }

    // Values other than strings still go through scalar(), because they use up the pending key and
    // may replace an earlier last_used: "A" followed by a repeated last_used of null leaves the
    // result empty.
    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }

    bool string(string_t& value) override {
        // Must be noted before scalar(), which resets m_member and clears m_lastUsed.
        const bool isLastUsed = m_member == Member::lastUsed;
        if (!scalar())
            return false;
        if (isLastUsed)
            m_lastUsed = std::move(value);
        return true;
    }

    // JSON text has no binary values; only the library's binary formats produce them.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }

    bool key(string_t& name) override {
        m_member = Member::none;
        // The role of the enclosing object is checked along with the name, so only the path
        // profile.last_used from the top counts. In {"a":{"profile":{"last_used":"X"}}} the object
        // under "a" has the role other, and X is ignored. back() is valid here because a key comes
        // only inside an object that start_object() has pushed.
        if (m_open.back() == Role::settings && name == "profile")
            m_member = Member::profile;
        else if (m_open.back() == Role::profile && name == "last_used")
            m_member = Member::lastUsed;
        return true;
    }

    bool end_object() override {
        m_open.pop_back();
        return true;
    }
    bool end_array() override {
        m_open.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // settings is the outermost object, profile the object under its "profile" key, and other any
    // container whose contents do not matter.
    enum class Role { settings, profile, other };
    // The key just read, while its value is still to come.
    enum class Member { none, profile, lastUsed };

    // The role of a value about to start; nullopt when the file is not an object.
    std::optional<Role> place(bool object) {
        // Returning nullopt makes the handler return false, so a top-level array or bare value
        // ends the parse at once.
        if (m_open.empty())
            return object ? std::optional(Role::settings) : std::nullopt;
        // Taking the key away here keeps it from applying to later values that have none of their
        // own. For "last_used": ["A", "B"] the array uses up the key, so neither string is stored.
        const Member member = std::exchange(m_member, Member::none);
        if (member == Member::none)
            return Role::other;
        // Clearing for both keys makes a repeated "profile" replace the earlier one as a whole:
        // {"profile":{"last_used":"A"},"profile":{}} ends with an empty string, not with A.
        m_lastUsed.clear();
        return member == Member::profile && object ? Role::profile : Role::other;
    }

    bool open(bool object) {
        if (m_open.size() >= maximumLocalStateDepth)
            return false;
        const std::optional<Role> role = place(object);
        if (!role)
            return false;
        m_open.push_back(*role);
        return true;
    }

    // The role itself is of no use for a value without contents; place() is called for its effect
    // on m_member and m_lastUsed.
    bool scalar() { return place(false).has_value(); }

    std::vector<Role> m_open; ///< one per container around the current value
    Member m_member = Member::none;
    std::string m_lastUsed;
};

// Gives a folder name relative to root, not a full path. A Local State that is missing, too large,
// malformed or without a usable name leads to "Default", so the caller always has a folder to look
// in.
QString lastUsedChromiumProfile(const QString& root) {
    const std::optional<QByteArray> localState =
        readSmallFile(QDir(root).filePath(QStringLiteral("Local State")), maximumLocalStateSize);
    if (localState) {
        const QString lastUsed = LastUsedProfile().read(*localState);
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
    QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A relative XDG_CONFIG_HOME is invalid and must be ignored; Qt 6.4 hands it back as it stands.
    if (QDir::isRelativePath(configHome))
        configHome = QDir(home).filePath(QStringLiteral(".config"));
    return BrowserSessionReader(home, configHome);
}

// Looks at the identifier alone, not at the disk, so true does not mean that the browser is
// installed or has a session.
bool BrowserSessionReader::knows(const QString& bundleIdentifier) const {
    return familyOf(bundleIdentifier).has_value();
}

// The paths are not checked for existence; candidates() passes over those that are missing. Their
// order matters when files have equal modification times, since the stable sort there keeps the
// earlier root in front.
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
    std::optional<BrowserSession> session = currentSession(bundleIdentifier);
    return session ? std::optional<QStringList>(std::move(session->windows.urls)) : std::nullopt;
}

std::optional<BrowserSession> BrowserSessionReader::currentSession(const QString& bundleIdentifier) const {
    return readFirst(candidates(bundleIdentifier, false));
}

std::optional<QDateTime> BrowserSessionReader::currentSessionWritten(const QString& bundleIdentifier) const {
    // The list is sorted newest first, so its front is the file readFirst() would try first.
    const std::vector<Candidate> found = candidates(bundleIdentifier, false);
    return found.empty() ? std::nullopt : std::optional<QDateTime>(found.front().modified);
}

// The flag changes the choice of files for the Firefox family only. Chromium browsers give the
// same candidates either way, with isRestoredAtStart left at nullopt.
std::optional<BrowserSession> BrowserSessionReader::lastSession(const QString& bundleIdentifier) const {
    return readFirst(candidates(bundleIdentifier, true));
}

std::vector<BrowserSessionReader::Candidate> BrowserSessionReader::candidates(const QString& bundleIdentifier,
                                                                              bool lastSaved) const {
    const std::optional<Family> family = familyOf(bundleIdentifier);
    if (!family)
        return {};
    std::vector<Candidate> found;
    // Chromium files and current sessions leave out the second argument, which records that
    // nothing is known about a restore.
    const auto add = [&](const QFileInfo& file, std::optional<bool> isRestoredAtStart = std::nullopt) {
        found.push_back(
            {file.filePath(), file.lastModified(), *family == Family::firefox, isRestoredAtStart});
    };
    for (const QString& root : dataRoots(bundleIdentifier)) {
        if (*family == Family::firefox) {
            const std::optional<QByteArray> ini =
                readSmallFile(QDir(root).filePath(QStringLiteral("profiles.ini")), maximumLocalStateSize);
            // Skips only this root; the other packagings may still have a profile.
            if (!ini)
                continue;
            for (const QString& profile : FirefoxProfiles::defaultProfileDirectories(*ini, root)) {
                // Firefox keeps recovery.jsonlz4 while it runs and writes sessionstore.jsonlz4
                // when it quits; starting, it restores from the latter if there is one.
                const QDir folder(profile);
                const QFileInfo saved(folder.filePath(QStringLiteral("sessionstore.jsonlz4")));
                const QFileInfo recovery(
                    folder.filePath(QStringLiteral("sessionstore-backups/recovery.jsonlz4")));
                // Only a start after a crash restores the session kept while it ran; one
                // saved at quitting comes back when the user set Firefox to reopen it.
                const FirefoxStartup::Settings settings =
                    lastSaved ? FirefoxStartup::read(profile) : FirefoxStartup::Settings();
                // Each profile adds at most one file. For the last session the saved file wins
                // even if recovery.jsonlz4 is newer; for the current one only recovery.jsonlz4
                // counts, so a profile holding just sessionstore.jsonlz4 adds nothing.
                if (lastSaved && saved.isFile())
                    add(saved, settings.restoresAlways());
                else if (lastSaved && recovery.isFile())
                    add(recovery, settings.restoresAfterCrash || settings.restoresAlways());
                else if (recovery.isFile())
                    add(recovery);
            }
            continue;
        }
        const QDir profile(QDir(root).filePath(lastUsedChromiumProfile(root)));
        const QDir sessions(profile.filePath(QStringLiteral("Sessions")));
        // All matching files are added, not just the newest, because that one may still lack its
        // initial state marker. ChromiumSession::windows() then refuses it and readFirst() moves
        // on to the next. A missing folder gives an empty list.
        for (const QFileInfo& file : sessions.entryInfoList({QStringLiteral("Session_*")}, QDir::Files))
            add(file);
        // Browsers before the Sessions folder kept one file in the profile.
        const QFileInfo legacy(profile.filePath(QStringLiteral("Current Session")));
        if (legacy.isFile())
            add(legacy);
    }
    // Newest first: of several profiles or packagings only the running browser
    // keeps its session file fresh.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
    return found;
}

std::optional<BrowserSession> BrowserSessionReader::readFirst(const std::vector<Candidate>& candidates) {
    for (const Candidate& candidate : candidates) {
        const qint64 limit = candidate.isFirefox ? maximumFirefoxFileSize : maximumChromiumFileSize;
        const std::optional<QByteArray> data = readSmallFile(candidate.path, limit);
        // A file that vanished since it was listed, or is too large, does not end the search.
        if (!data)
            continue;
        std::optional<SessionWindows> windows =
            candidate.isFirefox ? FirefoxSession::windowsFromFile(*data) : ChromiumSession::windows(*data);
        // A valid session without windows counts as an answer too, so an older file cannot bring
        // back windows that have since been closed.
        if (windows)
            return BrowserSession{std::move(*windows), candidate.modified, candidate.isRestoredAtStart};
    }
    return std::nullopt;
}

} // namespace pellory
