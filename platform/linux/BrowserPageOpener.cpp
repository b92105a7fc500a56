#include "platform/linux/BrowserPageOpener.h"

#include <QLoggingCategory>
#include <QUrl>
#include <algorithm>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(opener, "pellory.browsers", QtWarningMsg)

QDateTime after(const Clock& clock, Duration duration) {
    return clock.now().addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

QString canonical(const QString& url) {
    return QUrl(url, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
}

std::vector<UnopenedPage> unopened(const QStringList& urls, const QString& reason) {
    std::vector<UnopenedPage> pages;
    for (const QString& url : urls)
        pages.push_back({url, reason});
    return pages;
}

} // namespace

BrowserPageOpener::BrowserPageOpener(AppLauncher& launcher, const BrowserSessionReader& sessions,
                                     const BrowserSessionFreshness& freshness, HandedOverPages& handedOver,
                                     WindowServer& windows, Scheduler& scheduler, const Clock& clock)
    : m_launcher(launcher), m_sessions(sessions), m_freshness(freshness), m_handedOver(handedOver),
      m_windows(windows), m_scheduler(scheduler), m_clock(clock) {}

QStringList BrowserPageOpener::notYetOpen(const QStringList& saved, const QStringList& open) {
    QStringList unmatched;
    for (const QString& url : open)
        unmatched.push_back(canonical(url));
    QStringList result;
    for (const QString& url : saved) {
        const qsizetype shown = unmatched.indexOf(canonical(url));
        if (shown >= 0)
            unmatched.removeAt(shown);
        else
            result.push_back(url);
    }
    return result;
}

std::vector<UnopenedPage> BrowserPageOpener::open(const QString& bundleIdentifier, const QStringList& urls) {
    if (isShowingWindow(bundleIdentifier))
        return openInRunningBrowser(bundleIdentifier, urls);
    return startBrowser(bundleIdentifier, urls);
}

std::vector<UnopenedPage> BrowserPageOpener::openInRunningBrowser(const QString& bundleIdentifier,
                                                                  const QStringList& urls) {
    // Every restore would otherwise add the same pages again. The file may not
    // list a page opened in the last seconds (by a restore just before, say),
    // hence a reading that waits for the browser to catch up, and the pages
    // noted since the file was written.
    const BrowserSessionFreshness::Reading reading = m_freshness.read(bundleIdentifier);
    QStringList open;
    if (reading.session && !reading.isFromEarlierRun)
        open = reading.session->windows.urls;
    open += notedPages(bundleIdentifier, reading);
    return handOver(bundleIdentifier, notYetOpen(urls, open));
}

QStringList BrowserPageOpener::notedPages(const QString& bundleIdentifier,
                                          const BrowserSessionFreshness::Reading& reading) const {
    const std::optional<HandedOverPages::Browser> browser = runningBrowser(bundleIdentifier);
    if (!browser)
        return {};
    // Firefox's first write after it starts has been seen to leave out a window
    // opened while it started, and it writes again only once something changes:
    // a file that misses windows is no proof that a noted page is gone.
    std::optional<QDateTime> recorded;
    if (reading.isFresh)
        recorded = reading.session->written;
    return m_handedOver.since(bundleIdentifier, *browser, recorded);
}

std::vector<UnopenedPage> BrowserPageOpener::startBrowser(const QString& bundleIdentifier,
                                                          const QStringList& urls) {
    // A browser may bring its last session back as it starts (after a crash, or
    // because the user set it to), and then shows those pages already.
    const std::optional<BrowserSession> last = m_sessions.lastSession(bundleIdentifier);
    if (last && last->isRestoredAtStart == true && !last->windows.urls.isEmpty())
        return startRestoringBrowser(bundleIdentifier, urls, *last);

    // It adds the page it was started with as a tab of the first window it
    // brings back: started with that window's own page, or with one the session
    // lacks, it shows every page in a window and none twice, whether it
    // restores or not.
    const QStringList lastPages = last ? last->windows.urls : QStringList();
    const QStringList notInLast = notYetOpen(urls, lastPages);
    qsizetype firstIndex = 0;
    const auto isFirstRestored = [&](const QString& url) {
        return canonical(url) == canonical(lastPages.first());
    };
    if (!lastPages.isEmpty() && std::any_of(urls.begin(), urls.end(), isFirstRestored))
        firstIndex = std::find_if(urls.begin(), urls.end(), isFirstRestored) - urls.begin();
    else if (!notInLast.isEmpty())
        firstIndex = urls.indexOf(notInLast.first());
    const QString first = urls[firstIndex];
    QStringList rest = urls;
    rest.removeAt(firstIndex);

    // Started with a page of its own, the browser shows no blank window besides
    // the saved ones. The rest waits for its first window: a second copy started
    // before the first one listens finds the profile locked and says "already
    // running" instead of opening anything.
    const std::shared_ptr<LaunchedProgram> program =
        m_launcher.startWithURL(first, bundleIdentifier, {QString::fromLatin1(newWindowOption)});
    if (!program)
        return unopened(urls, QStringLiteral("the browser could not be started"));
    if (!waitUntilShowingWindow(bundleIdentifier, *program))
        return unopened(urls, QStringLiteral("the browser ended without showing a window"));
    note(bundleIdentifier, {first});
    // Settings that do not tell (Chromium's are not read) leave a short watch. A
    // session of one window cannot be told from the page it was started with,
    // which the browser adds to that window as a tab: the rest opens as usual.
    const QStringList restNotInLast = notYetOpen(rest, lastPages);
    if (last && !last->isRestoredAtStart && last->windows.windowCount > 1 &&
        restNotInLast.size() < rest.size() && bringsBackWindowsOfItsOwn(bundleIdentifier, ownRestoreWait)) {
        qCInfo(opener) << bundleIdentifier << "brought back its last session; its pages are not opened again";
        note(bundleIdentifier, lastPages);
        rest = restNotInLast;
    }
    return handOver(bundleIdentifier, rest);
}

std::vector<UnopenedPage> BrowserPageOpener::startRestoringBrowser(const QString& bundleIdentifier,
                                                                   const QStringList& urls,
                                                                   const BrowserSession& last) {
    // Started without a page, it adds none to the windows it brings back; what
    // that session lacks follows once they show. Several windows tell that it
    // did restore; one is taken for the session's own.
    const std::shared_ptr<LaunchedProgram> program = m_launcher.startApplication(bundleIdentifier);
    if (!program)
        return unopened(urls, QStringLiteral("the browser could not be started"));
    if (!waitUntilShowingWindow(bundleIdentifier, *program))
        return unopened(urls, QStringLiteral("the browser ended without showing a window"));
    QStringList rest = urls;
    if (last.windows.windowCount < 2 || bringsBackWindowsOfItsOwn(bundleIdentifier, announcedRestoreWait)) {
        qCInfo(opener) << bundleIdentifier << "brought back its last session; its pages are not opened again";
        note(bundleIdentifier, last.windows.urls);
        rest = notYetOpen(urls, last.windows.urls);
    }
    return handOver(bundleIdentifier, rest);
}

std::vector<UnopenedPage> BrowserPageOpener::handOver(const QString& bundleIdentifier,
                                                      const QStringList& urls) {
    std::vector<UnopenedPage> failed;
    std::vector<std::pair<QString, std::shared_ptr<LaunchedProgram>>> handing;
    QStringList handed;
    // Every saved URL stood for a window of its own, and windows (not tabs) are
    // what the layout puts back in place.
    for (const QString& url : urls) {
        std::shared_ptr<LaunchedProgram> program =
            m_launcher.startWithURL(url, bundleIdentifier, {QString::fromLatin1(newWindowOption)});
        if (program) {
            handing.emplace_back(url, std::move(program));
            handed.push_back(url);
        } else {
            failed.push_back({url, QStringLiteral("the browser could not be started")});
        }
    }
    note(bundleIdentifier, handed);
    // Each copy passes its page to the running browser and ends: with an error
    // when the browser did not take it. It is never handed over again, as the
    // browser may have opened it all the same.
    const QDateTime deadline = after(m_clock, handOverTimeout);
    while (!handing.empty()) {
        std::erase_if(handing, [&](const auto& copy) {
            switch (copy.second->state()) {
            case LaunchedProgram::State::running:
                return false;
            case LaunchedProgram::State::failed:
                failed.push_back({copy.first, QStringLiteral("the browser did not take it")});
                return true;
            case LaunchedProgram::State::exitedCleanly:
                return true;
            }
            return true;
        });
        if (handing.empty() || m_clock.now() >= deadline)
            break;
        m_scheduler.sleepFor(browserStartPollingInterval);
    }
    return failed;
}

void BrowserPageOpener::note(const QString& bundleIdentifier, const QStringList& urls) {
    if (const std::optional<HandedOverPages::Browser> browser = runningBrowser(bundleIdentifier))
        m_handedOver.add(bundleIdentifier, *browser, urls, m_clock.now());
}

std::optional<HandedOverPages::Browser>
BrowserPageOpener::runningBrowser(const QString& bundleIdentifier) const {
    const BrowserSessionFreshness::Shown shown = m_freshness.shown(bundleIdentifier);
    if (!shown.newestProcess)
        return std::nullopt;
    return HandedOverPages::Browser{*shown.newestProcess, shown.newestProcessStart.value_or(QDateTime())};
}

bool BrowserPageOpener::isShowingWindow(const QString& bundleIdentifier) const {
    for (const RunningApplication& app : m_windows.runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier)
            return true;
    }
    return false;
}

bool BrowserPageOpener::waitUntilShowingWindow(const QString& bundleIdentifier,
                                               const LaunchedProgram& program) const {
    const QDateTime deadline = after(m_clock, browserStartTimeout);
    while (!isShowingWindow(bundleIdentifier)) {
        switch (program.state()) {
        case LaunchedProgram::State::failed:
            qCWarning(opener) << bundleIdentifier << "ended without showing a window";
            return false;
        case LaunchedProgram::State::exitedCleanly:
            // A launcher script that started the browser in the background, or a
            // copy that passed the page on to a running one: the window follows.
            return true;
        case LaunchedProgram::State::running:
            break;
        }
        // Past the deadline the rest goes out anyway: handing it over is all that is left to try.
        if (m_clock.now() >= deadline)
            return true;
        m_scheduler.sleepFor(browserStartPollingInterval);
    }
    return true;
}

bool BrowserPageOpener::bringsBackWindowsOfItsOwn(const QString& bundleIdentifier, Duration wait) const {
    const QDateTime start = m_clock.now();
    const QDateTime deadline = after(m_clock, wait);
    while (m_freshness.shown(bundleIdentifier).windowCount < 2) {
        if (m_clock.now() >= deadline) {
            qCInfo(opener) << bundleIdentifier << "showed one window for" << start.msecsTo(m_clock.now())
                           << "ms";
            return false;
        }
        m_scheduler.sleepFor(browserStartPollingInterval);
    }
    qCInfo(opener) << bundleIdentifier << "showed more windows" << start.msecsTo(m_clock.now())
                   << "ms after its first";
    return true;
}

} // namespace pellory
