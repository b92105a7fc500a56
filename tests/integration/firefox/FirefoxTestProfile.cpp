#include "FirefoxTestProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace pellory::test {

namespace {

// Values are JavaScript literals as user.js writes them.
struct Preference {
    const char* name;
    const char* value;
};

constexpr Preference preferences[] = {
    // The session file is what capture reads: write it soon after every change,
    // also while the (virtual) user is idle.
    {"browser.sessionstore.interval", "500"},
    {"browser.sessionstore.interval.idle", "500"},
    {"browser.sessionstore.idleDelay", "3600"},
    // No safe-mode question after a kill.
    {"toolkit.startup.max_resumed_crashes", "-1"},
    {"browser.startup.page", "0"},
    {"browser.startup.homepage", "\"about:blank\""},
    {"browser.newtabpage.enabled", "false"},
    {"browser.newtab.preload", "false"},
    // First run and what's-new pages, notices and dialogs.
    {"browser.startup.homepage_override.mstone", "\"ignore\""},
    {"startup.homepage_welcome_url", "\"\""},
    {"startup.homepage_welcome_url.additional", "\"\""},
    {"startup.homepage_override_url", "\"\""},
    {"browser.aboutwelcome.enabled", "false"},
    {"browser.startup.firstrunSkipsHomepage", "true"},
    {"browser.startup.upgradeDialog.enabled", "false"},
    {"browser.uitour.enabled", "false"},
    {"browser.shell.checkDefaultBrowser", "false"},
    {"browser.shell.skipDefaultBrowserCheckOnFirstRun", "true"},
    {"browser.warnOnQuit", "false"},
    {"browser.warnOnQuitShortcut", "false"},
    {"browser.tabs.warnOnClose", "false"},
    {"browser.sessionstore.warnOnQuit", "false"},
    {"datareporting.policy.dataSubmissionPolicyBypassNotification", "true"},
    {"termsofuse.bypassNotification", "true"},
    {"browser.disableResetPrompt", "true"},
    {"browser.crashReports.unsubmittedCheck.enabled", "false"},
    // Telemetry and studies.
    {"datareporting.policy.dataSubmissionEnabled", "false"},
    {"datareporting.healthreport.uploadEnabled", "false"},
    {"toolkit.telemetry.enabled", "false"},
    {"toolkit.telemetry.unified", "false"},
    {"toolkit.telemetry.archive.enabled", "false"},
    {"toolkit.telemetry.server", "\"\""},
    {"toolkit.telemetry.reportingpolicy.firstRun", "false"},
    {"app.normandy.enabled", "false"},
    {"app.shield.optoutstudies.enabled", "false"},
    // Updates of the browser, add-ons, search engines and plugins.
    {"app.update.auto", "false"},
    {"app.update.checkInstallTime", "false"},
    {"extensions.update.enabled", "false"},
    {"extensions.systemAddon.update.enabled", "false"},
    {"extensions.getAddons.cache.enabled", "false"},
    {"extensions.blocklist.enabled", "false"},
    {"browser.search.update", "false"},
    {"media.gmp-manager.updateEnabled", "false"},
    {"media.gmp-gmpopenh264.enabled", "false"},
    // No network: a proxy on a closed local port catches whatever is left, the
    // pages are files and never use it.
    {"network.proxy.type", "1"},
    {"network.proxy.http", "\"127.0.0.1\""},
    {"network.proxy.http_port", "9"},
    {"network.proxy.ssl", "\"127.0.0.1\""},
    {"network.proxy.ssl_port", "9"},
    {"network.proxy.no_proxies_on", "\"\""},
    {"network.proxy.allow_hijacking_localhost", "true"},
    {"network.trr.mode", "5"},
    {"network.dns.disablePrefetch", "true"},
    {"network.prefetch-next", "false"},
    {"network.http.speculative-parallel-limit", "0"},
    {"network.captive-portal-service.enabled", "false"},
    {"network.connectivity-service.enabled", "false"},
    {"services.settings.server", "\"http://127.0.0.1:9/\""},
    {"browser.safebrowsing.malware.enabled", "false"},
    {"browser.safebrowsing.phishing.enabled", "false"},
    {"browser.safebrowsing.downloads.enabled", "false"},
    {"browser.safebrowsing.blockedURIs.enabled", "false"},
    {"browser.region.update.enabled", "false"},
    {"browser.region.network.url", "\"\""},
    {"browser.urlbar.speculativeConnect.enabled", "false"},
    {"browser.places.speculativeConnect.enabled", "false"},
    {"browser.topsites.contile.enabled", "false"},
    // Fewer processes on a small, busy machine.
    {"dom.ipc.processCount", "1"},
    {"dom.ipc.processPrelaunch.enabled", "false"},
    {"fission.autostart", "false"},
};

bool writeFile(const QString& path, const QByteArray& contents, QString* error) {
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(contents) != contents.size()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

QString pagePath(const QString& home, int index) {
    return QDir(home).filePath(QStringLiteral("pages/page-%1.html").arg(index + 1));
}

} // namespace

FirefoxTestProfile::FirefoxTestProfile(QString homeDirectory) : m_home(std::move(homeDirectory)) {}

QString FirefoxTestProfile::profileDirectory() const {
    return QDir(m_home).filePath(QStringLiteral(".mozilla/firefox/pellory.test"));
}

QString FirefoxTestProfile::pageURL(int index) const {
    return QUrl::fromLocalFile(pagePath(m_home, index)).toString();
}

QString FirefoxTestProfile::recoveryFile() const {
    return QDir(profileDirectory()).filePath(QStringLiteral("sessionstore-backups/recovery.jsonlz4"));
}

QString FirefoxTestProfile::pageTitle(int index) {
    static const char* const names[] = {"One", "Two"};
    return QStringLiteral("Pellory Test Page %1").arg(QLatin1String(names[index]));
}

bool FirefoxTestProfile::write(QString* error) const {
    // Default=1 alone: without an [Install…] section naming a profile, Firefox
    // would make a new profile of its own unless MOZ_LEGACY_PROFILES is set,
    // which the test sets for every Firefox it starts.
    const QByteArray profilesIni =
        "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
        "[Profile0]\nName=pellory-test\nIsRelative=1\nPath=pellory.test\nDefault=1\n";
    if (!writeFile(QDir(m_home).filePath(QStringLiteral(".mozilla/firefox/profiles.ini")), profilesIni,
                   error))
        return false;

    QByteArray userJs;
    for (const Preference& preference : preferences)
        userJs += QByteArray("user_pref(\"") + preference.name + "\", " + preference.value + ");\n";
    // Otherwise a killed Firefox starts plain next time: no "restore session" page.
    if (!restoresSessionAfterCrash)
        userJs += "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"
                  "user_pref(\"browser.sessionstore.max_resumed_crashes\", 0);\n";
    if (!writeFile(QDir(profileDirectory()).filePath(QStringLiteral("user.js")), userJs, error))
        return false;

    for (int i = 0; i < pageCount; ++i) {
        const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                                pageTitle(i).toUtf8() + "</title></head>\n<body><h1>" +
                                pageTitle(i).toUtf8() + "</h1></body></html>\n";
        if (!writeFile(pagePath(m_home, i), page, error))
            return false;
    }
    return true;
}

} // namespace pellory::test
