#pragma once

#include "platform/AppLauncher.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowServer.h"
#include "platform/linux/BrowserSessionFreshness.h"
#include "platform/linux/BrowserSessionReader.h"
#include "platform/linux/HandedOverPages.h"

#include <chrono>
#include <memory>
#include <vector>

namespace pellory {

/**
 * Reopens saved pages in a browser, each in a window of its own, and each at
 * most once: a page the browser shows already, or brings back by itself as it
 * starts, is not opened again, and no page is handed over twice. Any thread;
 * blocks while the browser starts.
 */
class BrowserPageOpener {
public:
    /**
     * The longest wait for a starting browser's first window before the rest of
     * its pages are handed over anyway. A browser starts in a few seconds; the
     * window placement gives up on an app 1.2 s + 8 s after the restore, so a
     * window shown later is not placed anyway, and a command that forwarded the
     * restore waits for this before it answers.
     */
    static constexpr Duration browserStartTimeout = std::chrono::seconds(10);
    static constexpr Duration browserStartPollingInterval = std::chrono::milliseconds(250);
    /**
     * After its first window, how long a started browser whose last session had
     * several windows is watched for bringing them back by itself (after a
     * crash, or when set to): it shows them within a second or two of its
     * first (2.5 s seen on a loaded machine). Its settings tell whether it will
     * (Firefox's do); then it is started without a page and watched longer,
     * and not watched at all when they say it will not.
     */
    static constexpr Duration ownRestoreWait = std::chrono::seconds(2);
    static constexpr Duration announcedRestoreWait = std::chrono::seconds(10);
    /**
     * How long a copy of the browser that hands a page to the running one is
     * given to end, telling whether the page was taken: such a copy ends
     * within a second; one still running after this became a browser itself.
     */
    static constexpr Duration handOverTimeout = std::chrono::seconds(5);
    /** The option both browser families take for opening a URL in a window of its own. */
    static constexpr const char* newWindowOption = "--new-window";

    /** The references must outlive the opener. */
    BrowserPageOpener(AppLauncher& launcher, const BrowserSessionReader& sessions,
                      const BrowserSessionFreshness& freshness, HandedOverPages& handedOver,
                      WindowServer& windows, Scheduler& scheduler, const Clock& clock);

    /**
     * Opens the saved `urls` (absolute, at least one) that the installed browser
     * does not show. A browser that is not running starts with one of them and
     * gets the rest once it shows a window. The pages that did not open, each
     * with the reason.
     */
    std::vector<UnopenedPage> open(const QString& bundleIdentifier, const QStringList& urls);

    /**
     * `saved` without the URLs that `open` already shows, each open page
     * standing for one saved URL; order kept. Spelling differences that mean
     * the same URL (an encoded space or not) do not count.
     */
    static QStringList notYetOpen(const QStringList& saved, const QStringList& open);

    /**
     * The pages noted as given to the running browser, or brought back by it,
     * that `reading` of its session file may lack: those noted since the file
     * was written, and every one noted for the browser's process when the file
     * does not list every window shown.
     */
    QStringList notedPages(const QString& bundleIdentifier,
                           const BrowserSessionFreshness::Reading& reading) const;

private:
    std::vector<UnopenedPage> openInRunningBrowser(const QString& bundleIdentifier, const QStringList& urls);
    std::vector<UnopenedPage> startBrowser(const QString& bundleIdentifier, const QStringList& urls);
    /** startBrowser() for a browser whose settings say it brings `last` back as it starts. */
    std::vector<UnopenedPage> startRestoringBrowser(const QString& bundleIdentifier, const QStringList& urls,
                                                    const BrowserSession& last);
    /** Hands each URL to the browser in a start of its own; those it did not take. */
    std::vector<UnopenedPage> handOver(const QString& bundleIdentifier, const QStringList& urls);
    /** Notes that the running browser shows `urls` now, for restores before its file tells. */
    void note(const QString& bundleIdentifier, const QStringList& urls);
    std::optional<HandedOverPages::Browser> runningBrowser(const QString& bundleIdentifier) const;
    bool isShowingWindow(const QString& bundleIdentifier) const;
    /** False when the program ended in failure before the browser showed a window. */
    bool waitUntilShowingWindow(const QString& bundleIdentifier, const LaunchedProgram& program) const;
    /** Whether the browser comes to show several windows within `wait`. */
    bool bringsBackWindowsOfItsOwn(const QString& bundleIdentifier, Duration wait) const;

    AppLauncher& m_launcher;
    const BrowserSessionReader& m_sessions;
    const BrowserSessionFreshness& m_freshness;
    HandedOverPages& m_handedOver;
    WindowServer& m_windows;
    Scheduler& m_scheduler;
    const Clock& m_clock;
};

} // namespace pellory
