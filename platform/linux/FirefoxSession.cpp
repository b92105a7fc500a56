#include "platform/linux/FirefoxSession.h"

#include "platform/linux/MozLz4.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace pellory::FirefoxSession {

namespace {

using Json = nlohmann::json;

// The store is read in one pass that keeps only the URLs still in question,
// never a tree of the whole document: a store of a few hundred tabs is mostly
// history, form data and closed windows that go by unkept. The limits are far
// beyond what a browser writes; a store past any of them is refused rather
// than read at any cost.
constexpr std::size_t maximumDepth = 1024;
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

/** The URL and title of one history entry, as the store writes them. */
struct Page {
    std::string url;
    std::string title;
};

/**
 * Follows windows[].tabs[].entries[].url and .title through the parser's
 * events and keeps, per window, the page of the selected tab's current entry
 * (empty when there is none). Members may come in any order and a repeated member
 * replaces the earlier one, as in the browser's own reading; so a tab keeps
 * the URL of each of its entries, and a window that of each of its tabs,
 * until the object closes and its index is known.
 */
class Walk final : public nlohmann::json_sax<Json> {
public:
    /** The windows' pages once the whole text was read; nullopt when it is not a store. */
    std::optional<std::vector<Page>> windowPages(const QByteArray& json) && {
        if (!Json::sax_parse(json.cbegin(), json.cend(), this))
            return std::nullopt;
        return std::move(m_windows);
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t value) override { return number(double(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(double(value)); }
    bool number_float(number_float_t value, const string_t&) override { return number(value); }

    bool string(string_t& value) override {
        const Member member = m_member;
        if (!scalar())
            return false;
        if (member == Member::url)
            m_entries.back().url = std::move(value);
        else if (member == Member::title)
            m_entries.back().title = std::move(value);
        return true;
    }

    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Kind::object); }
    bool start_array(std::size_t) override { return open(Kind::array); }

    bool key(string_t& name) override {
        m_member = Member::none;
        switch (m_open.back()) {
        case Role::store:
            if (name == "windows")
                m_member = Member::windows;
            break;
        case Role::window:
            if (name == "tabs")
                m_member = Member::tabs;
            else if (name == "selected")
                m_member = Member::selected;
            break;
        case Role::tab:
            if (name == "entries")
                m_member = Member::entries;
            else if (name == "index")
                m_member = Member::index;
            break;
        case Role::entry:
            if (name == "url")
                m_member = Member::url;
            else if (name == "title")
                m_member = Member::title;
            break;
        default:
            break;
        }
        return true;
    }

    bool end_object() override {
        switch (m_open.back()) {
        case Role::window:
            if (!m_tabs.empty())
                m_windows->back() = std::move(
                    m_tabs[clampedIndex(m_selected.value_or(double(m_tabs.size())), m_tabs.size())]);
            m_tabs.clear();
            break;
        case Role::tab:
            if (!m_entries.empty())
                m_tabs.back() = std::move(
                    m_entries[clampedIndex(m_index.value_or(double(m_entries.size())), m_entries.size())]);
            m_entries.clear();
            break;
        default:
            break;
        }
        m_open.pop_back();
        return true;
    }

    bool end_array() override {
        m_open.pop_back();
        return true;
    }

    // Any error refuses the whole store, a number beyond a double's range
    // included: a URL read from a damaged store could be any text.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Kind { object, array, scalar };
    // What an open container is to the walk; `other` for all it skips.
    enum class Role { store, windows, window, tabs, tab, entries, entry, other };
    // The member whose value comes next, among those the walk reads.
    enum class Member { none, windows, tabs, selected, entries, index, url, title };

    // A new element of one of the arrays read, counted against its limit.
    bool element(std::vector<Page>& pages, std::size_t maximumCount) {
        if (pages.size() >= maximumCount)
            return false;
        pages.emplace_back();
        return true;
    }

    // The role of a value about to start, after clearing what it replaces:
    // any value of a member read replaces the earlier one, and one of the
    // wrong kind leaves that member missing or empty. nullopt when the value
    // makes the text no store or passes a limit.
    std::optional<Role> place(Kind kind) {
        const bool object = kind == Kind::object;
        const bool array = kind == Kind::array;
        if (m_open.empty())
            return object ? std::optional(Role::store) : std::nullopt;
        const Member member = std::exchange(m_member, Member::none);
        switch (m_open.back()) {
        case Role::store:
            if (member != Member::windows)
                return Role::other;
            // A later "windows" replaces the earlier one, and one not an array leaves none.
            if (!array) {
                m_windows.reset();
                return Role::other;
            }
            m_windows.emplace();
            return Role::windows;
        case Role::windows:
            if (!element(*m_windows, maximumWindows))
                return std::nullopt;
            if (object)
                m_selected = 1; // the first tab when the member is missing
            return object ? Role::window : Role::other;
        case Role::window:
            if (member == Member::tabs)
                m_tabs.clear();
            else if (member == Member::selected)
                m_selected.reset();
            return member == Member::tabs && array ? Role::tabs : Role::other;
        case Role::tabs:
            if (!element(m_tabs, maximumTabsPerWindow))
                return std::nullopt;
            if (object)
                m_index.reset(); // the last entry when the member is missing
            return object ? Role::tab : Role::other;
        case Role::tab:
            if (member == Member::entries)
                m_entries.clear();
            else if (member == Member::index)
                m_index.reset();
            return member == Member::entries && array ? Role::entries : Role::other;
        case Role::entries:
            if (!element(m_entries, maximumEntriesPerTab))
                return std::nullopt;
            return object ? Role::entry : Role::other;
        case Role::entry:
            if (member == Member::url)
                m_entries.back().url.clear();
            else if (member == Member::title)
                m_entries.back().title.clear();
            return Role::other;
        case Role::other:
            return Role::other;
        }
        return std::nullopt;
    }

    bool open(Kind kind) {
        if (m_open.size() >= maximumDepth)
            return false;
        const std::optional<Role> role = place(kind);
        if (!role)
            return false;
        m_open.push_back(*role);
        return true;
    }

    bool scalar() { return place(Kind::scalar).has_value(); }

    bool number(double value) {
        const Member member = m_member;
        if (!scalar())
            return false;
        if (member == Member::selected)
            m_selected = value;
        else if (member == Member::index)
            m_index = value;
        return true;
    }

    std::vector<Role> m_open; ///< one per container around the current value
    Member m_member = Member::none;
    std::optional<std::vector<Page>> m_windows;
    std::vector<Page> m_tabs;         ///< of the window being read
    std::vector<Page> m_entries;      ///< of the tab being read
    std::optional<double> m_selected; ///< of the window being read
    std::optional<double> m_index;    ///< of the tab being read
};

} // namespace

std::optional<SessionWindows> windows(const QByteArray& json) {
    const std::optional<std::vector<Page>> pages = Walk().windowPages(json);
    if (!pages)
        return std::nullopt;
    SessionWindows result;
    result.windowCount = int(pages->size());
    for (const Page& page : *pages) {
        QString url = QString::fromStdString(page.url);
        if (url.isEmpty() || !isSingleLine(url))
            continue;
        result.urls.push_back(std::move(url));
        // A title is only ever shown beside a window's name: one line of it.
        result.titles.push_back(QString::fromStdString(page.title).simplified());
    }
    return result;
}

std::optional<SessionWindows> windowsFromFile(const QByteArray& mozLz4File) {
    std::optional<QByteArray> json = MozLz4::decode(mozLz4File);
    if (!json)
        return std::nullopt;
    return windows(*json);
}

std::optional<QStringList> selectedTabURLs(const QByteArray& json) {
    std::optional<SessionWindows> found = windows(json);
    return found ? std::optional<QStringList>(std::move(found->urls)) : std::nullopt;
}

std::optional<QStringList> selectedTabURLsFromFile(const QByteArray& mozLz4File) {
    std::optional<SessionWindows> found = windowsFromFile(mozLz4File);
    return found ? std::optional<QStringList>(std::move(found->urls)) : std::nullopt;
}

} // namespace pellory::FirefoxSession
