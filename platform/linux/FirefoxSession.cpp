#include "platform/linux/FirefoxSession.h"

#include "platform/linux/MozLz4.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace pellory::FirefoxSession {

namespace {

// Session indices are 1-based and not always in range (a tab still loading,
// an older store); clamp them the way the browser does when restoring.
qsizetype clampedIndex(const QJsonValue& oneBased, qsizetype count) {
    const double value = oneBased.toDouble(double(count));
    if (!(value >= 1))
        return 0;
    if (value >= double(count))
        return count - 1;
    return qsizetype(value) - 1;
}

// The answer is one URL per line: a value holding a line break (or any other
// control character) would be read as several URLs, and no URL contains one.
bool isSingleLine(const QString& url) {
    return std::none_of(url.begin(), url.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x85 || c.unicode() == 0x2028 ||
               c.unicode() == 0x2029;
    });
}

} // namespace

std::optional<QStringList> selectedTabURLs(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue windows = document.object().value(QLatin1String("windows"));
    if (!windows.isArray())
        return std::nullopt;

    QStringList urls;
    for (const QJsonValue& windowValue : windows.toArray()) {
        const QJsonArray tabs = windowValue.toObject().value(QLatin1String("tabs")).toArray();
        if (tabs.isEmpty())
            continue;
        const QJsonValue selected = windowValue.toObject().value(QLatin1String("selected"));
        const QJsonObject tab =
            tabs.at(clampedIndex(selected.isUndefined() ? QJsonValue(1) : selected, tabs.size())).toObject();
        const QJsonArray entries = tab.value(QLatin1String("entries")).toArray();
        if (entries.isEmpty())
            continue;
        const QString url = entries.at(clampedIndex(tab.value(QLatin1String("index")), entries.size()))
                                .toObject()
                                .value(QLatin1String("url"))
                                .toString();
        if (!url.isEmpty() && isSingleLine(url))
            urls.push_back(url);
    }
    return urls;
}

std::optional<QStringList> selectedTabURLsFromFile(const QByteArray& mozLz4File) {
    std::optional<QByteArray> json = MozLz4::decode(mozLz4File);
    if (!json)
        return std::nullopt;
    return selectedTabURLs(*json);
}

} // namespace pellory::FirefoxSession
