#include "platform/linux/HandedOverPages.h"

#include "platform/PrivateFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellory {

namespace {

// A few restores' worth of pages; a record past these bounds is not read.
constexpr qsizetype maximumRecords = 500;
constexpr qint64 maximumFileSize = 1024 * 1024;

bool isOf(const QJsonObject& record, const QString& bundleIdentifier) {
    return record.value(QStringLiteral("browser")).toString() == bundleIdentifier;
}

bool isProcess(const QJsonObject& record, const HandedOverPages::Browser& browser) {
    return record.value(QStringLiteral("pid")).toInteger() == browser.pid &&
           record.value(QStringLiteral("started")).toInteger() == browser.started.toMSecsSinceEpoch();
}

} // namespace

HandedOverPages::HandedOverPages(QString path) : m_path(std::move(path)) {}

QByteArray HandedOverPages::load() const {
    if (m_path.isEmpty())
        return m_memory;
    return PrivateFiles::readWhole(m_path, maximumFileSize).bytes;
}

void HandedOverPages::store(const QByteArray& contents) {
    if (m_path.isEmpty()) {
        m_memory = contents;
        return;
    }
    // Replaced whole, so that another process never reads half a record, and
    // readable by the user alone: the pages' addresses may carry tokens.
    PrivateFiles::writeAtomically(m_path, contents);
}

void HandedOverPages::add(const QString& bundleIdentifier, const Browser& browser, const QStringList& urls,
                          const QDateTime& moment) {
    if (urls.isEmpty())
        return;
    const std::lock_guard lock(m_mutex);
    QJsonArray kept;
    // A browser with another process than the one recorded was restarted: its
    // earlier pages are gone with the process that showed them.
    for (const QJsonValue& value : QJsonDocument::fromJson(load()).array()) {
        const QJsonObject record = value.toObject();
        if (!isOf(record, bundleIdentifier) || isProcess(record, browser))
            kept.append(record);
    }
    for (const QString& url : urls)
        kept.append(QJsonObject{{"browser", bundleIdentifier},
                                {"pid", browser.pid},
                                {"started", browser.started.toMSecsSinceEpoch()},
                                {"url", url},
                                {"at", moment.toMSecsSinceEpoch()}});
    while (kept.size() > maximumRecords)
        kept.removeFirst();
    store(QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

QStringList HandedOverPages::since(const QString& bundleIdentifier, const Browser& browser,
                                   const std::optional<QDateTime>& after) const {
    const std::lock_guard lock(m_mutex);
    QStringList urls;
    for (const QJsonValue& value : QJsonDocument::fromJson(load()).array()) {
        const QJsonObject record = value.toObject();
        if (!isOf(record, bundleIdentifier) || !isProcess(record, browser))
            continue;
        if (after && record.value(QStringLiteral("at")).toInteger() <= after->toMSecsSinceEpoch())
            continue;
        urls.push_back(record.value(QStringLiteral("url")).toString());
    }
    return urls;
}

} // namespace pellory
