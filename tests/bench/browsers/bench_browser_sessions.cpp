// Capture reads the browsers' session files on the main thread, so reading a
// heavy user's session must not freeze the interface. The sessions here are
// built by the benchmark: 30 windows of 40 tabs with back and forward history
// in each browser's format, and the hostile shapes that once took seconds.
#include "platform/linux/ChromiumSession.h"
#include "platform/linux/FirefoxSession.h"
#include "platform/linux/MozLz4.h"
#include "tests/unit/browsers/SessionFiles.h"

#include <benchmark/benchmark.h>

namespace pellory::test {
namespace {

constexpr int windowCount = 30;
constexpr int tabsPerWindow = 40;
constexpr int entriesPerTab = 8;

QByteArray pageURL(int window, int tab, int entry) {
    return "https://www.example.com/w" + QByteArray::number(window) + "/t" + QByteArray::number(tab) +
           "/articles/" + QByteArray::number(entry) +
           "?utm_source=feed&session=" + QByteArray::number(window * 100000 + tab * 100 + entry, 16);
}

// One history entry as the browser writes it, with an embedded frame now and then.
QByteArray firefoxEntry(int window, int tab, int entry) {
    const QByteArray id = QByteArray::number(window * 100000 + tab * 100 + entry);
    QByteArray json =
        "{\"url\":\"" + pageURL(window, tab, entry) + "\",\"title\":\"Article " + id +
        " \\u2014 a page title of ordinary length, with \\\"quotes\\\"\",\"cacheKey\":0,\"ID\":" + id +
        ",\"docshellUUID\":\"{8d0c0a1e-5f2b-4c41-9a53-" + id.rightJustified(12, '0') +
        "}\",\"referrerInfo\":\"BBoSnxDOS9qmDeAnom1e0AAAAAAAAAAAwAAAAAAAAEYAAAAAAAEBAAAAAAEA\","
        "\"originalURI\":\"" +
        pageURL(window, tab, entry) +
        "\",\"resultPrincipalURI\":null,\"hasUserInteraction\":true,"
        "\"triggeringPrincipal_base64\":\"{\\\"3\\\":{}}\",\"docIdentifier\":" +
        id + ",\"persist\":true";
    if (entry % 3 == 0)
        json += ",\"children\":[{\"url\":\"https://ads.example.net/frame?id=" + id +
                "\",\"ID\":1,\"docshellUUID\":\"{00000000-0000-0000-0000-000000000001}\","
                "\"triggeringPrincipal_base64\":\"{\\\"0\\\":{}}\",\"persist\":true}]";
    return json + "}";
}

QByteArray firefoxTab(int window, int tab) {
    QByteArray json = "{\"entries\":[";
    for (int entry = 0; entry < entriesPerTab; ++entry)
        json += (entry ? "," : "") + firefoxEntry(window, tab, entry);
    // Some tabs went back in their history.
    const int index = entriesPerTab - tab % 3;
    return json +
           "],\"requestedIndex\":0,\"lastAccessed\":1765800000000,\"hidden\":false,"
           "\"searchMode\":null,\"userContextId\":0,\"attributes\":{},\"index\":" +
           QByteArray::number(index) +
           ",\"image\":\"https://www.example.com/favicon.ico\","
           "\"scroll\":{\"scroll\":\"0,1200\"},\"formdata\":{\"id\":{\"q\":\"search words\"},\"url\":\"" +
           pageURL(window, tab, index - 1) + "\"}}";
}

QByteArray firefoxWindow(int window, int tabs) {
    QByteArray json = "{\"tabs\":[";
    for (int tab = 0; tab < tabs; ++tab)
        json += (tab ? "," : "") + firefoxTab(window, tab);
    return json + "],\"selected\":" + QByteArray::number(window % tabs + 1) +
           ",\"_closedTabs\":[],\"busy\":false,\"width\":1600,\"height\":1000,\"screenX\":0,\"screenY\":0,"
           "\"sizemode\":\"maximized\",\"workspaceID\":\"\",\"zIndex\":" +
           QByteArray::number(window + 1) + "}";
}

QByteArray largeFirefoxSession() {
    QByteArray json = "{\"version\":[\"sessionrestore\",1],\"windows\":[";
    for (int window = 0; window < windowCount; ++window)
        json += (window ? "," : "") + firefoxWindow(window, tabsPerWindow);
    json += "],\"selectedWindow\":1,\"_closedWindows\":[";
    for (int window = 0; window < 3; ++window)
        json += (window ? "," : "") + firefoxWindow(windowCount + window, 10);
    return json +
           "],\"session\":{\"lastUpdate\":1765800000000,\"startTime\":1765700000000,\"recentCrashes\":0},"
           "\"global\":{},\"cookies\":[]}";
}

// The rest of a navigation entry after its URL: title, page state and the
// numbers that follow, about the size the browser writes.
QByteArray chromiumEntryRest(int entry) {
    const QString title = QStringLiteral("Article %1 \u2014 a page title of ordinary length").arg(entry);
    QByteArray rest = littleEndian32(quint32(title.size())) +
                      QByteArray(reinterpret_cast<const char*>(title.utf16()), title.size() * 2);
    while (rest.size() % 4)
        rest.append('\0');
    const QByteArray pageState(320, char('A' + entry % 26));
    rest += littleEndian32(quint32(pageState.size())) + pageState;
    for (int field = 0; field < 8; ++field)
        rest += littleEndian32(quint32(field * entry));
    return rest;
}

QByteArray largeChromiumSession() {
    SnssWriter file;
    qint32 tabId = 1;
    for (int window = 1; window <= windowCount; ++window) {
        file.windowType(window);
        for (int tab = 0; tab < tabsPerWindow; ++tab, ++tabId) {
            file.tabWindow(window, tabId).tabIndex(tabId, tab);
            for (int entry = 0; entry < entriesPerTab; ++entry)
                file.navigation(tabId, entry, pageURL(window, tab, entry), chromiumEntryRest(entry));
            file.selectedNavigation(tabId, entriesPerTab - 1 - tab % 3);
        }
        file.selectedTab(window, window % tabsPerWindow);
    }
    file.marker();
    // What the browser appends while the user goes on browsing: new pages,
    // histories pruned at the front, tabs closed.
    for (int step = 0; step < 2000; ++step) {
        const qint32 tab = 1 + (step * 7919) % (tabId - 1);
        file.navigation(tab, entriesPerTab, pageURL(0, step, entriesPerTab), chromiumEntryRest(step))
            .selectedNavigation(tab, entriesPerTab)
            .ints(11, {tab, 1});
    }
    for (qint32 tab = 3; tab < tabId; tab += 97)
        file.closed(16, tab);
    return file.data();
}

void BM_FirefoxLargeSession(benchmark::State& state) {
    const QByteArray json = largeFirefoxSession();
    const QByteArray file = mozLz4(json);
    for (auto _ : state) {
        std::optional<QStringList> urls = FirefoxSession::selectedTabURLsFromFile(file);
        if (!urls || urls->size() != windowCount)
            state.SkipWithError("the session was not read");
        benchmark::DoNotOptimize(urls);
    }
    state.counters["file_bytes"] = double(file.size());
    state.counters["json_bytes"] = double(json.size());
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_FirefoxLargeSession)->Unit(benchmark::kMillisecond);

void BM_ChromiumLargeSession(benchmark::State& state) {
    const QByteArray file = largeChromiumSession();
    for (auto _ : state) {
        std::optional<QStringList> urls = ChromiumSession::selectedTabURLs(file);
        if (!urls || urls->size() != windowCount)
            state.SkipWithError("the session was not read");
        benchmark::DoNotOptimize(urls);
    }
    state.counters["file_bytes"] = double(file.size());
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ChromiumLargeSession)->Unit(benchmark::kMillisecond);

// About 1 MB of file that claims the most a store may decode to: one
// window, then closed windows of repeated tabs that compress to almost nothing.
void BM_FirefoxRepetitiveStore(benchmark::State& state) {
    QByteArray json = "{\"windows\":[" + firefoxWindow(0, 2) + "],\"_closedWindows\":[";
    const QByteArray closed = firefoxWindow(1, 8); // repeats within the 64 KB reach of LZ4
    while (json.size() + closed.size() + 3 <= MozLz4::maximumDecodedSize)
        json += closed + ",";
    json.chop(1);
    json += "]}";
    const QByteArray file = mozLz4(json);
    for (auto _ : state) {
        std::optional<QStringList> urls = FirefoxSession::selectedTabURLsFromFile(file);
        if (!urls || urls->size() != 1)
            state.SkipWithError("the session was not read");
        benchmark::DoNotOptimize(urls);
    }
    state.counters["file_bytes"] = double(file.size());
    state.counters["json_bytes"] = double(json.size());
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_FirefoxRepetitiveStore)->Unit(benchmark::kMillisecond);

// A tab at its navigation limit, then 1.5 MB of prunes that renumber all of it.
void BM_ChromiumPruneStorm(benchmark::State& state) {
    SnssWriter writer;
    writer.windowType(1).tabWindow(1, 1).tabIndex(1, 0);
    for (int entry = 0; entry < 1000; ++entry)
        writer.navigation(1, 1000000 + entry, "https://example.com/" + QByteArray::number(entry));
    writer.selectedNavigation(1, 1000500).marker();
    for (int prune = 0; prune < 100000; ++prune)
        writer.ints(24, {1, 0, 1});
    const QByteArray file = writer.data();
    for (auto _ : state) {
        std::optional<QStringList> urls = ChromiumSession::selectedTabURLs(file);
        if (urls != QStringList{"https://example.com/500"})
            state.SkipWithError("the session was not read");
        benchmark::DoNotOptimize(urls);
    }
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_ChromiumPruneStorm)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellory::test
