#include "platform/linux/ChromiumSession.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace pellory::ChromiumSession {

namespace {

// Command ids of the session service.
enum Command : quint8 {
    setTabWindow = 0,
    setTabIndexInWindow = 2,
    tabNavigationPathPrunedFromBack = 5,
    updateTabNavigation = 6,
    setSelectedNavigationIndex = 7,
    setSelectedTabInIndex = 8,
    setWindowType = 9,
    tabNavigationPathPrunedFromFront = 11,
    tabClosed = 16,
    windowClosed = 17,
    tabNavigationPathPruned = 24,
    initialStateMarker = 255,
};

constexpr qint32 plainVersion = 1;
constexpr qint32 plainVersionWithMarker = 3;
constexpr qint32 normalWindowType = 0;

// A browser keeps a few dozen navigations per tab; the limits only stop a
// damaged or hostile file from costing unbounded time and memory, and a file
// past one of them is refused as a whole. Pruning costs up to the number of
// a tab's navigations, so that limit bounds the work per command.
constexpr std::size_t maximumNavigationsPerTab = 1000;
constexpr std::size_t maximumTabs = 100000;
constexpr std::size_t maximumWindows = 10000;

struct Tab {
    qint32 windowId = 0;
    qint32 visualIndex = -1;
    qint32 currentNavigation = -1;
    // The navigations in ascending index order, indices and URLs side by side
    // so that renumbering after a prune runs over plain numbers. The URLs are
    // views of the file, decoded only for the navigations finally shown.
    std::vector<qint32> navigationIndices;
    std::vector<QByteArrayView> navigationURLs;

    std::size_t firstNavigationFrom(qint64 index) const {
        return std::size_t(std::lower_bound(navigationIndices.begin(), navigationIndices.end(), index,
                                            [](qint32 a, qint64 b) { return a < b; }) -
                           navigationIndices.begin());
    }
    void eraseNavigations(std::size_t first, std::size_t last) {
        navigationIndices.erase(navigationIndices.begin() + qsizetype(first),
                                navigationIndices.begin() + qsizetype(last));
        navigationURLs.erase(navigationURLs.begin() + qsizetype(first),
                             navigationURLs.begin() + qsizetype(last));
    }
};

struct Window {
    qint32 selectedTabIndex = -1;
    qint32 type = normalWindowType;
    bool isConstrained = true; ///< until the window's type is known
};

/** Little-endian reads within one payload; every read fails once the data runs out. */
class Reader {
public:
    Reader(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    bool readInt(qint32& value) {
        if (m_size - m_position < 4)
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_data + m_position);
        value = qint32(quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) |
                       (quint32(bytes[3]) << 24));
        m_position += 4;
        return true;
    }
    /** A pickled byte string: its length, the bytes, padding to a multiple of four. */
    bool readString(QByteArrayView& value) {
        qint32 length = 0;
        if (!readInt(length) || length < 0 || length > m_size - m_position)
            return false;
        value = QByteArrayView(m_data + m_position, length);
        m_position += std::min<qsizetype>((qsizetype(length) + 3) & ~qsizetype(3), m_size - m_position);
        return true;
    }

private:
    const char* m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
};

class Replay {
public:
    /**
     * Applies one command; false when it is damaged or goes past a limit,
     * which ends the replay.
     */
    bool apply(quint8 id, const char* payload, qsizetype size) {
        Reader reader(payload, size);
        qint32 first = 0;
        qint32 second = 0;
        switch (id) {
        case setTabWindow:
            if (!reader.readInt(first) || !reader.readInt(second) || !tab(second))
                return false;
            tab(second)->windowId = first;
            return true;
        case setTabIndexInWindow:
            if (!reader.readInt(first) || !reader.readInt(second) || !tab(first))
                return false;
            tab(first)->visualIndex = second;
            return true;
        case setSelectedNavigationIndex:
            if (!reader.readInt(first) || !reader.readInt(second) || !tab(first))
                return false;
            tab(first)->currentNavigation = second;
            return true;
        case setSelectedTabInIndex:
            if (!reader.readInt(first) || !reader.readInt(second) || !window(first))
                return false;
            window(first)->selectedTabIndex = second;
            return true;
        case setWindowType:
            if (!reader.readInt(first) || !reader.readInt(second) || !window(first))
                return false;
            window(first)->isConstrained = false;
            window(first)->type = second;
            return true;
        case tabClosed:
        case windowClosed:
            if (!reader.readInt(first))
                return false;
            if (id == tabClosed)
                m_tabs.erase(first);
            else
                m_windows.erase(first);
            return true;
        case tabNavigationPathPrunedFromBack: {
            if (!reader.readInt(first) || !reader.readInt(second) || !tab(first))
                return false;
            Tab& target = *tab(first);
            target.eraseNavigations(target.firstNavigationFrom(second), target.navigationIndices.size());
            return true;
        }
        case tabNavigationPathPrunedFromFront:
            if (!reader.readInt(first) || !reader.readInt(second) || second <= 0 || !tab(first))
                return false;
            prune(*tab(first), 0, second);
            return true;
        case tabNavigationPathPruned: {
            qint32 count = 0;
            if (!reader.readInt(first) || !reader.readInt(second) || !reader.readInt(count) || second < 0 ||
                count <= 0 || !tab(first))
                return false;
            prune(*tab(first), second, count);
            return true;
        }
        case updateTabNavigation:
            return applyNavigation(payload, size);
        default:
            // Bounds, pinning, groups, app names and the like say nothing about URLs.
            return true;
        }
    }

    bool isOverLimit() const { return m_overLimit; }

    SessionWindows selectedPages() const {
        std::map<qint32, std::vector<std::pair<qint32, const Tab*>>> tabsByWindow;
        for (const auto& [tabId, tab] : m_tabs) {
            if (tab.windowId == 0 || tab.navigationIndices.empty())
                continue;
            tabsByWindow[tab.windowId].emplace_back(tabId, &tab);
        }
        // Window ids grow with every new window: ascending ids put the oldest first.
        SessionWindows pages;
        for (auto& [windowId, tabs] : tabsByWindow) {
            auto found = m_windows.find(windowId);
            if (found == m_windows.end() || found->second.isConstrained ||
                found->second.type != normalWindowType)
                continue;
            ++pages.windowCount;
            std::stable_sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) {
                return a.second->visualIndex != b.second->visualIndex
                           ? a.second->visualIndex < b.second->visualIndex
                           : a.first < b.first;
            });
            const Tab* selected = tabs.front().second;
            for (const auto& entry : tabs) {
                if (entry.second->visualIndex == found->second.selectedTabIndex) {
                    selected = entry.second;
                    break;
                }
            }
            // The current navigation, or the next one kept, or the last.
            const std::size_t navigation =
                std::min(selected->firstNavigationFrom(selected->currentNavigation),
                         selected->navigationIndices.size() - 1);
            const QString url = QString::fromUtf8(selected->navigationURLs[navigation]);
            if (!url.isEmpty() && isSingleLine(url)) {
                pages.urls.push_back(url);
                // The replay leaves titles out: decoding them costs, and nothing shows them yet.
                pages.titles.push_back(QString());
            }
        }
        return pages;
    }

private:
    static bool isSingleLine(const QString& url) {
        return std::none_of(url.begin(), url.end(),
                            [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    }

    Tab* tab(qint32 id) {
        auto found = m_tabs.find(id);
        if (found != m_tabs.end())
            return &found->second;
        if (m_tabs.size() >= maximumTabs) {
            m_overLimit = true;
            return nullptr;
        }
        return &m_tabs[id];
    }
    Window* window(qint32 id) {
        auto found = m_windows.find(id);
        if (found != m_windows.end())
            return &found->second;
        if (m_windows.size() >= maximumWindows) {
            m_overLimit = true;
            return nullptr;
        }
        return &m_windows[id];
    }

    // Removes `count` navigations from `index` on and renumbers the later ones.
    static void prune(Tab& tab, qint32 index, qint32 count) {
        const qint64 end = qint64(index) + count;
        if (tab.currentNavigation >= index && tab.currentNavigation < end)
            tab.currentNavigation = index - 1;
        else if (tab.currentNavigation >= end)
            tab.currentNavigation = qint32(tab.currentNavigation - count);
        const std::size_t first = tab.firstNavigationFrom(index);
        tab.eraseNavigations(first, tab.firstNavigationFrom(end));
        for (auto later = tab.navigationIndices.begin() + qsizetype(first);
             later != tab.navigationIndices.end(); ++later)
            *later -= count;
    }

    // The payload is a pickle: its payload size, the tab id, then the
    // navigation entry, which starts with its index and its URL.
    bool applyNavigation(const char* payload, qsizetype size) {
        Reader header(payload, size);
        qint32 pickleSize = 0;
        if (!header.readInt(pickleSize) || pickleSize < 0 || pickleSize > size - 4)
            return false;
        Reader reader(payload + 4, pickleSize);
        qint32 tabId = 0;
        qint32 index = 0;
        QByteArrayView url;
        if (!reader.readInt(tabId) || !reader.readInt(index) || !reader.readString(url) || !tab(tabId))
            return false;
        Tab& target = *tab(tabId);
        const std::size_t position = target.firstNavigationFrom(index);
        if (position < target.navigationIndices.size() && target.navigationIndices[position] == index) {
            target.navigationURLs[position] = url;
            return true;
        }
        if (target.navigationIndices.size() >= maximumNavigationsPerTab) {
            m_overLimit = true;
            return false;
        }
        target.navigationIndices.insert(target.navigationIndices.begin() + qsizetype(position), index);
        target.navigationURLs.insert(target.navigationURLs.begin() + qsizetype(position), url);
        return true;
    }

    std::map<qint32, Tab> m_tabs;
    std::map<qint32, Window> m_windows;
    bool m_overLimit = false;
};

} // namespace

std::optional<QStringList> selectedTabURLs(const QByteArray& file) {
    std::optional<SessionWindows> found = windows(file);
    return found ? std::optional<QStringList>(std::move(found->urls)) : std::nullopt;
}

std::optional<SessionWindows> windows(const QByteArray& file) {
    if (file.size() < 8 || std::memcmp(file.constData(), "SNSS", 4) != 0)
        return std::nullopt;
    qint32 version = 0;
    Reader(file.constData() + 4, 4).readInt(version);
    if (version != plainVersion && version != plainVersionWithMarker)
        return std::nullopt;

    Replay replay;
    bool markerSeen = false;
    bool damaged = false;
    qsizetype position = 8;
    while (!damaged && file.size() - position >= 2) {
        const auto* sizeBytes = reinterpret_cast<const unsigned char*>(file.constData() + position);
        const qsizetype commandSize = qsizetype(sizeBytes[0]) | (qsizetype(sizeBytes[1]) << 8);
        position += 2;
        // An empty command or one cut off by the end of the file ends the session.
        if (commandSize == 0 || commandSize > file.size() - position)
            break;
        const auto id = static_cast<quint8>(file.at(position));
        if (id == initialStateMarker)
            markerSeen = true;
        else
            damaged = !replay.apply(id, file.constData() + position + 1, commandSize - 1);
        position += commandSize;
    }
    // A file of the marker version without its marker was never completely written.
    if ((version == plainVersionWithMarker && !markerSeen) || replay.isOverLimit())
        return std::nullopt;
    return replay.selectedPages();
}

} // namespace pellory::ChromiumSession
