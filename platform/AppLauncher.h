#pragma once

#include "platform/WindowServer.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace pellory {

/** A program started by AppLauncher::startWithURL(). Any thread. */
class LaunchedProgram {
public:
    enum class State {
        running,       ///< still running, or whether it ended cannot be told
        exitedCleanly, ///< ended with status 0: it took the URL (or passed it on)
        failed,        ///< ended with an error status or a signal
    };
    virtual ~LaunchedProgram() = default;
    virtual State state() const = 0;
};

/** Installed applications: lookup, launch and URL opening. Any thread; returns at once. */
class AppLauncher {
public:
    virtual ~AppLauncher() = default;
    /** Whether an application with this identifier is installed. */
    virtual bool isInstalled(const QString& bundleIdentifier) = 0;
    /** Launches the app, or activates it when an instance runs already; false if not installed. */
    virtual bool openApplication(const QString& bundleIdentifier, bool activates) = 0;
    /**
     * openApplication() with activation, telling "runs already" from the caller's
     * reading of the running applications instead of a new one, so that a
     * restore reads once for all its launches.
     */
    virtual bool activateOrLaunch(const QString& bundleIdentifier,
                                  const std::vector<RunningApplication>& running) {
        static_cast<void>(running);
        return openApplication(bundleIdentifier, true);
    }
    /** Opens the URLs with this app; false if it is not installed or refused them. */
    virtual bool openURLs(const QStringList& urls, const QString& bundleIdentifier) = 0;
    /**
     * Starts a new process of this app with `url` as one argument of its own,
     * `options` (fixed texts such as a browser's "--new-window", never outside
     * input) placed just before it. The started program; nullptr if the app is
     * not installed, the URL has no scheme, or the start failed. A launcher that
     * cannot follow the process answers a program that always reads `running`.
     */
    virtual std::shared_ptr<LaunchedProgram> startWithURL(const QString& url, const QString& bundleIdentifier,
                                                          const QStringList& options) {
        struct Untracked : LaunchedProgram {
            State state() const override { return State::running; }
        };
        if (!openEachURL({url}, bundleIdentifier, options))
            return nullptr;
        return std::make_shared<Untracked>();
    }
    /**
     * Starts a new process of this app without a URL, as its desktop entry
     * would; the started program, or nullptr if it is not installed or the
     * start failed. A launcher that cannot follow the process answers a
     * program that always reads `running`.
     */
    virtual std::shared_ptr<LaunchedProgram> startApplication(const QString& bundleIdentifier) {
        struct Untracked : LaunchedProgram {
            State state() const override { return State::running; }
        };
        if (!openApplication(bundleIdentifier, true))
            return nullptr;
        return std::make_shared<Untracked>();
    }
    /**
     * Opens each URL with this app in a launch of its own, as startWithURL()
     * does; false if it is not installed or any URL could not be handed over.
     * A launcher that cannot pass options opens the URLs as openURLs() does.
     */
    virtual bool openEachURL(const QStringList& urls, const QString& bundleIdentifier,
                             const QStringList& options) {
        static_cast<void>(options);
        return openURLs(urls, bundleIdentifier);
    }
    /** Opens one URL with its default application; false on failure. */
    virtual bool openURL(const QString& url) = 0;
};

} // namespace pellory
