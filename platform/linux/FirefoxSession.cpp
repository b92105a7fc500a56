#include "platform/linux/FirefoxSession.h"

#include "platform/linux/JsonReader.h"
#include "platform/linux/MozLz4.h"

#include <algorithm>
#include <vector>

namespace pellory::FirefoxSession {

namespace {

using Token = JsonReader::Token;

// The store is read in one pass that keeps only views of the URLs still in
// question, never a tree of the whole document: a store of a few hundred
// tabs is mostly history, form data and closed windows that are skipped.
// The limits are far beyond what a browser writes; a store past any of them
// is refused rather than read at any cost.
constexpr int maximumDepth = 1024;
constexpr std::size_t maximumWindows = 10000;
constexpr std::size_t maximumTabsPerWindow = 100000;
constexpr std::size_t maximumEntriesPerTab = 100000;

// Session indices are 1-based and not always in range (a tab still loading,
// an older store); clamp them the way the browser does when restoring.
std::size_t clampedIndex(double oneBased, std::size_t count) {
    if (!(oneBased >= 1))
        return 0;
    if (oneBased >= double(count))
        return count - 1;
    return std::size_t(oneBased) - 1;
}

// The answer is one URL per line: a value holding a line break (or any other
// control character) would be read as several URLs, and no URL contains one.
bool isSingleLine(const QString& url) {
    return std::none_of(url.begin(), url.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x85 || c.unicode() == 0x2028 ||
               c.unicode() == 0x2029;
    });
}

/**
 * Walks windows[].tabs[].entries[] and keeps, per window, the raw URL of the
 * selected tab's current entry (empty when there is none). Members may come
 * in any order and a repeated member replaces the earlier one, as in the
 * browser's own reading.
 */
class Walk {
public:
    explicit Walk(QByteArrayView json) : m_reader(json, maximumDepth) {}

    std::optional<std::vector<QByteArrayView>> windowURLs() {
        if (m_reader.next() != Token::beginObject)
            return std::nullopt;
        std::optional<std::vector<QByteArrayView>> windows;
        for (Token token = m_reader.next(); token != Token::endObject; token = m_reader.next()) {
            if (token != Token::key)
                return std::nullopt;
            const bool isWindows = m_reader.stringIs(QLatin1StringView("windows"));
            token = m_reader.next();
            if (!isWindows) {
                if (!m_reader.skip(token))
                    return std::nullopt;
                continue;
            }
            windows.reset();
            if (token != Token::beginArray) {
                if (!m_reader.skip(token))
                    return std::nullopt;
                continue;
            }
            windows.emplace();
            if (!readArray(*windows, maximumWindows, &Walk::readWindow))
                return std::nullopt;
        }
        if (m_reader.next() != Token::end)
            return std::nullopt;
        return windows;
    }

private:
    using ObjectReader = bool (Walk::*)(QByteArrayView& url);

    // Reads an array whose first token was just read, one URL per element:
    // `readObject`'s for an object, none for anything else.
    bool readArray(std::vector<QByteArrayView>& urls, std::size_t maximumCount, ObjectReader readObject) {
        urls.clear();
        for (Token token = m_reader.next(); token != Token::endArray; token = m_reader.next()) {
            if (urls.size() >= maximumCount)
                return false;
            QByteArrayView url;
            if (token == Token::beginObject ? !(this->*readObject)(url) : !m_reader.skip(token))
                return false;
            urls.push_back(url);
        }
        return true;
    }

    // The value of a member that should be an array of objects; anything
    // else stands for an empty array.
    bool readArrayMember(std::vector<QByteArrayView>& urls, std::size_t maximumCount,
                         ObjectReader readObject) {
        const Token token = m_reader.next();
        if (token == Token::beginArray)
            return readArray(urls, maximumCount, readObject);
        urls.clear();
        return m_reader.skip(token);
    }

    // A number member; anything else than a number reads as none.
    bool readNumberMember(std::optional<double>& number) {
        const Token token = m_reader.next();
        number = token == Token::number ? std::optional(m_reader.number()) : std::nullopt;
        return m_reader.skip(token);
    }

    bool skipMember() { return m_reader.skip(m_reader.next()); }

    bool readWindow(QByteArrayView& url) {
        std::optional<double> selected = 1; // the first tab when the member is missing
        for (Token token = m_reader.next(); token != Token::endObject; token = m_reader.next()) {
            if (token != Token::key)
                return false;
            bool read = true;
            if (m_reader.stringIs(QLatin1StringView("tabs")))
                read = readArrayMember(m_tabs, maximumTabsPerWindow, &Walk::readTab);
            else if (m_reader.stringIs(QLatin1StringView("selected")))
                read = readNumberMember(selected);
            else
                read = skipMember();
            if (!read)
                return false;
        }
        if (!m_tabs.empty())
            url = m_tabs[clampedIndex(selected.value_or(double(m_tabs.size())), m_tabs.size())];
        m_tabs.clear();
        return true;
    }

    bool readTab(QByteArrayView& url) {
        std::optional<double> index; // the last entry when the member is missing
        for (Token token = m_reader.next(); token != Token::endObject; token = m_reader.next()) {
            if (token != Token::key)
                return false;
            bool read = true;
            if (m_reader.stringIs(QLatin1StringView("entries")))
                read = readArrayMember(m_entries, maximumEntriesPerTab, &Walk::readEntry);
            else if (m_reader.stringIs(QLatin1StringView("index")))
                read = readNumberMember(index);
            else
                read = skipMember();
            if (!read)
                return false;
        }
        if (!m_entries.empty())
            url = m_entries[clampedIndex(index.value_or(double(m_entries.size())), m_entries.size())];
        m_entries.clear();
        return true;
    }

    bool readEntry(QByteArrayView& url) {
        for (Token token = m_reader.next(); token != Token::endObject; token = m_reader.next()) {
            if (token != Token::key)
                return false;
            const bool isURL = m_reader.stringIs(QLatin1StringView("url"));
            token = m_reader.next();
            if (isURL)
                url = token == Token::string ? m_reader.rawString() : QByteArrayView();
            if (!m_reader.skip(token))
                return false;
        }
        return true;
    }

    JsonReader m_reader;
    std::vector<QByteArrayView> m_tabs;    ///< of the window being read
    std::vector<QByteArrayView> m_entries; ///< of the tab being read
};

} // namespace

std::optional<QStringList> selectedTabURLs(const QByteArray& json) {
    const std::optional<std::vector<QByteArrayView>> windows = Walk(json).windowURLs();
    if (!windows)
        return std::nullopt;
    QStringList urls;
    for (const QByteArrayView raw : *windows) {
        if (raw.isEmpty())
            continue;
        QString url = JsonReader::decoded(raw);
        if (!url.isEmpty() && isSingleLine(url))
            urls.push_back(std::move(url));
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
