#pragma once

#include "TestClient.h"
#include "XProbe.h"
#include "platform/AppIdentityResolver.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeWindowServer.h"

#include <QCoreApplication>
#include <QSize>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace pellory::test {

/** Names apps by what their windows declare: the Wayland app id, else the WM_CLASS class. */
class DeclaredIdentities : public AppIdentityResolver {
public:
    AppIdentity resolve(const WindowOwnerHints& hints) override {
        if (!hints.declaredIds.isEmpty())
            return {hints.declaredIds.first(), hints.declaredIds.first(), true};
        if (!hints.wmClass.isEmpty())
            return {hints.wmClass, hints.wmClass, false};
        return {};
    }
};

/** Runs Qt's event loop (D-Bus signals arrive there) until `condition` holds or `timeout` passed. */
inline bool spinUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/**
 * The GNOME window server under test, a probe of Xwayland that checks it, and
 * the clients a test starts. The tests of one program share a GNOME Shell
 * session, so each looks only at the windows of its own clients.
 */
class GnomeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isTrusted(false))
            << "Pellory's extension does not answer (" << server.lastError().toStdString()
            << "); run through run-on-gnome.sh";
    }

    /** An X client through Xwayland; returns once the shell lists its windows. */
    TestClient& startX11(std::vector<std::string> args) { return started(std::move(args), {}); }
    /** A Wayland-native client; returns once the shell lists its windows. */
    TestClient& startWayland(std::vector<std::string> args) {
        return started(std::move(args), PELLORY_WAYLAND_TEST_CLIENT);
    }

    /** The entries of the given processes, in the server's order. */
    std::vector<WindowListEntry> onScreenOf(std::initializer_list<const TestClient*> owners) {
        std::vector<WindowListEntry> kept;
        for (const WindowListEntry& e : server.onScreenWindows()) {
            if (std::any_of(owners.begin(), owners.end(),
                            [&](const TestClient* c) { return e.ownerPid == ProcessId(c->pid()); }))
                kept.push_back(e);
        }
        return kept;
    }

    /** The client's windows, frontmost first. */
    std::vector<WindowId> windowsOf(const TestClient& client) {
        return server.applicationWindows(client.pid()).value_or(std::vector<WindowId>{});
    }

    DeclaredIdentities identities;
    GnomeShellChannel channel;
    GnomeWindowServer server{channel, identities};
    std::vector<std::unique_ptr<TestClient>> clients;

private:
    TestClient& started(std::vector<std::string> args, std::string program) {
        clients.push_back(std::make_unique<TestClient>(args, program));
        TestClient& client = *clients.back();
        // Thrown, not asserted: callers use the windows right away.
        if (!client.isReady())
            throw std::runtime_error("a test client did not come up");
        const bool listed = waitUntil([&] { return windowsOf(client).size() == client.windows().size(); },
                                      std::chrono::seconds(10));
        if (!listed)
            throw std::runtime_error("GNOME Shell does not list the test client's windows");
        return client;
    }
};

} // namespace pellory::test
