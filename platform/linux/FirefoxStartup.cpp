/*
 * Reduces two preference texts to the three flags of Settings. read() loads the files and hands
 * their bytes to parse(), which starts from the defaults and runs apply() over one text and then
 * the other on the same object. A later assignment therefore replaces an earlier one, within a
 * text as well as between the two.
 */
#include "platform/linux/FirefoxStartup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace pellory::FirefoxStartup {

namespace {

// Both files are small; one past this is not a preferences file.
constexpr qint64 maximumSize = 16 * 1024 * 1024;

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A failed open and an oversized file both come back as empty bytes, in which the pattern
    // finds nothing, so the settings stay as they were.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumSize)
        return {};
    return file.read(maximumSize);
}

void apply(const QByteArray& text, Settings& settings) {
    // user_pref("name", value); with the value a number, a boolean or a string without ")".
    static constexpr char pattern[] = R"re(^\s*user_pref\(\s*"([^"]+)"\s*,\s*([^)\s]+)\s*\)\s*;)re";
    // Multiline mode lets ^ match at every line start, so a line beginning with // is not taken
    // for a setting.
    static const QRegularExpression line(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromUtf8(text)); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString name = found.captured(1);
        // This is the raw token: a value written as "3" keeps its quotes and does not equal 3
        // below.
        const QString value = found.captured(2);
        if (name == QLatin1String("browser.sessionstore.resume_from_crash"))
            settings.restoresAfterCrash = value != QLatin1String("false");
        else if (name == QLatin1String("browser.startup.page"))
            settings.opensLastSession = value == QLatin1String("3");
        else if (name == QLatin1String("browser.sessionstore.resume_session_once"))
            settings.resumesOnce = value == QLatin1String("true");
    }
}

} // namespace

Settings parse(const QByteArray& prefsJs, const QByteArray& userJs) {
    Settings settings;
    apply(prefsJs, settings);
    apply(userJs, settings);
    return settings;
}

Settings read(const QString& profileFolder) {
    const QDir folder(profileFolder);
    return parse(readFile(folder.filePath(QStringLiteral("prefs.js"))),
                 readFile(folder.filePath(QStringLiteral("user.js"))));
}

} // namespace pellory::FirefoxStartup
