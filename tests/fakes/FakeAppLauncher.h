#pragma once

#include "platform/AppLauncher.h"

#include <QSet>
#include <functional>

namespace pellory::test {

/**
 * Installed apps set by the test; every call is recorded in order as one line,
 * e.g. "openApplication firefox activate", "openURLs firefox a b", "openURL a"
 * (openEachURL and startWithURL: see there).
 */
class FakeAppLauncher : public AppLauncher {
public:
    QSet<QString> installed;
    /** Installed apps that refuse URLs handed to them. */
    QSet<QString> refusingURLs;
    QStringList calls;
    /**
     * Makes, as startWithURL() starts a program for a URL, what that program
     * reports from then on; it reports running when unset.
     */
    std::function<std::function<LaunchedProgram::State()>(const QString& url)> programFor;

    bool isInstalled(const QString& bundleIdentifier) override {
        calls.push_back(QStringLiteral("isInstalled ") + bundleIdentifier);
        return installed.contains(bundleIdentifier);
    }
    bool openApplication(const QString& bundleIdentifier, bool activates) override {
        calls.push_back(
            QStringLiteral("openApplication %1 %2").arg(bundleIdentifier, activates ? "activate" : "quiet"));
        return installed.contains(bundleIdentifier);
    }
    /** Recorded as openApplication(id, true); the reading of what runs is kept in `handedRunning`. */
    bool activateOrLaunch(const QString& bundleIdentifier,
                          const std::vector<RunningApplication>& running) override {
        handedRunning.push_back(running);
        return openApplication(bundleIdentifier, true);
    }
    std::vector<std::vector<RunningApplication>> handedRunning;
    bool openURLs(const QStringList& urls, const QString& bundleIdentifier) override {
        calls.push_back(QStringLiteral("openURLs ") +
                        (QStringList{bundleIdentifier} + urls).join(QLatin1Char(' ')));
        return installed.contains(bundleIdentifier) && !refusingURLs.contains(bundleIdentifier);
    }
    /** Recorded as "openEachURL firefox --new-window | a b". */
    bool openEachURL(const QStringList& urls, const QString& bundleIdentifier,
                     const QStringList& options) override {
        calls.push_back(QStringLiteral("openEachURL ") +
                        (QStringList{bundleIdentifier} + options + QStringList{QStringLiteral("|")} + urls)
                            .join(QLatin1Char(' ')));
        return installed.contains(bundleIdentifier) && !refusingURLs.contains(bundleIdentifier);
    }
    /** Recorded as "startWithURL firefox --new-window | a". */
    std::shared_ptr<LaunchedProgram> startWithURL(const QString& url, const QString& bundleIdentifier,
                                                  const QStringList& options) override {
        calls.push_back(QStringLiteral("startWithURL ") +
                        (QStringList{bundleIdentifier} + options + QStringList{QStringLiteral("|"), url})
                            .join(QLatin1Char(' ')));
        if (!installed.contains(bundleIdentifier) || refusingURLs.contains(bundleIdentifier))
            return nullptr;
        return std::make_shared<Program>(programFor ? programFor(url) : nullptr);
    }
    /** Recorded as "startApplication firefox". */
    std::shared_ptr<LaunchedProgram> startApplication(const QString& bundleIdentifier) override {
        calls.push_back(QStringLiteral("startApplication ") + bundleIdentifier);
        if (!installed.contains(bundleIdentifier))
            return nullptr;
        return std::make_shared<Program>(programFor ? programFor(QString()) : nullptr);
    }
    bool openURL(const QString& url) override {
        calls.push_back(QStringLiteral("openURL ") + url);
        return true;
    }

    class Program : public LaunchedProgram {
    public:
        explicit Program(std::function<State()> state) : m_state(std::move(state)) {}
        State state() const override { return m_state ? m_state() : State::running; }

    private:
        std::function<State()> m_state;
    };

    /** The recorded calls except the isInstalled lookups. */
    QStringList actions() const {
        QStringList result;
        for (const QString& call : calls) {
            if (!call.startsWith(QStringLiteral("isInstalled ")))
                result.push_back(call);
        }
        return result;
    }
};

} // namespace pellory::test
