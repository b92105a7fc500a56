#include "platform/linux/BrowserPageOpener.h"

#include <QLoggingCategory>
#include <QUrl>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(opener, "pellory.browsers", QtWarningMsg)

QDateTime after(const Clock& clock, Duration duration) {
    return clock.now().addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

std::vector<UnopenedPage> unopened(const QStringList& urls, const QString& reason) {
    std::vector<UnopenedPage> pages;
    for (const QString& url : urls)
        pages.push_back({url, reason});
    return pages;
}

} // namespace

BrowserPageOpener::BrowserPageOpener(AppLauncher& launcher, const BrowserSessionReader& sessions,
                                     const BrowserSessionFreshness& freshness, WindowServer& windows,
                                     Scheduler& scheduler, const Clock& clock)
    : m_launcher(launcher), m_sessions(sessions), m_freshness(freshness), m_windows(windows),
      m_scheduler(scheduler), m_clock(clock) {}

QStringList BrowserPageOpener::notYetOpen(const QStringList& saved, const QStringList& open) {
    const auto canonical = [](const QString& text) {
        return QUrl(text, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
    };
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
    // hence a reading that waits for the browser to catch up.
    const BrowserSessionFreshness::Reading reading = m_freshness.read(bundleIdentifier);
    QStringList missing = urls;
    if (reading.session && !reading.isFromEarlierRun)
        missing = notYetOpen(urls, reading.session->windows.urls);
    return handOver(bundleIdentifier, missing);
}

std::vector<UnopenedPage> BrowserPageOpener::startBrowser(const QString& bundleIdentifier,
                                                          const QStringList& urls) {
    // A browser may bring its last session back as it starts (after a crash, or
    // because the user set it to), and then shows those pages already. Started
    // with a page that session lacks, it shows no page twice either way: it
    // adds the page it was started with to the windows it brings back.
    const std::optional<BrowserSession> last = m_sessions.lastSession(bundleIdentifier);
    const QStringList lastPages = last ? last->windows.urls : QStringList();
    const QStringList notInLast = notYetOpen(urls, lastPages);
    const QString first = notInLast.isEmpty() ? urls.first() : notInLast.first();
    QStringList rest = urls;
    rest.removeAt(rest.indexOf(first));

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
    if (rest.isEmpty())
        return {};
    // A session of one window cannot be told from the page it was started with,
    // which the browser adds to that window as a tab: the rest opens as usual.
    const QStringList restNotInLast = notYetOpen(rest, lastPages);
    if (last && last->windows.windowCount > 1 && restNotInLast.size() < rest.size() &&
        bringsBackWindowsOfItsOwn(bundleIdentifier)) {
        qCInfo(opener) << bundleIdentifier << "brought back its last session; its pages are not opened again";
        rest = restNotInLast;
    }
    return handOver(bundleIdentifier, rest);
}

std::vector<UnopenedPage> BrowserPageOpener::handOver(const QString& bundleIdentifier, const QStringList& urls) {
    std::vector<UnopenedPage> failed;
    std::vector<std::pair<QString, std::shared_ptr<LaunchedProgram>>> handing;
    // Every saved URL stood for a window of its own, and windows (not tabs) are
    // what the layout puts back in place.
    for (const QString& url : urls) {
        std::shared_ptr<LaunchedProgram> program =
            m_launcher.startWithURL(url, bundleIdentifier, {QString::fromLatin1(newWindowOption)});
        if (program)
            handing.emplace_back(url, std::move(program));
        else
            failed.push_back({url, QStringLiteral("the browser could not be started")});
    }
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

bool BrowserPageOpener::bringsBackWindowsOfItsOwn(const QString& bundleIdentifier) const {
    const QDateTime deadline = after(m_clock, ownRestoreWait);
    while (m_freshness.shown(bundleIdentifier).windowCount < 2) {
        if (m_clock.now() >= deadline)
            return false;
        m_scheduler.sleepFor(browserStartPollingInterval);
    }
    return true;
}

} // namespace pellory
