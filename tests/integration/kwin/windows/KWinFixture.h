#pragma once

#include "TestClient.h"
#include "XProbe.h"
#include "platform/AppIdentityResolver.h"
#include "platform/kwin/KWinWindowServer.h"

#include <QSize>
#include <algorithm>
#include <functional>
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

inline std::string waylandClientPath() {
    return PELLORY_WAYLAND_TEST_CLIENT;
}

/**
 * The KWin backend under test, a probe of Xwayland that checks it, and the
 * clients a test starts. Tests of one program share a KWin session, so each
 * looks only at the windows of its own clients.
 */
class KWinFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isTrusted(false)) << "no KWin; run through run-on-kwin.sh"; }

    /** An X client through Xwayland; returns once KWin lists its windows. */
    TestClient& startX11(std::vector<std::string> args) { return started(std::move(args), {}); }
    /** A Wayland-native client; returns once KWin lists its windows. */
    TestClient& startWayland(std::vector<std::string> args) {
        return started(std::move(args), waylandClientPath());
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

    /** The client's windows, frontmost first (as KWin stacks them). */
    std::vector<WindowId> windowsOf(const TestClient& client) {
        return server.applicationWindows(client.pid()).value_or(std::vector<WindowId>{});
    }

    /**
     * Waits up to `within` for the Wayland client to report a size of window
     * `number` that `fits`; returns the last size it reported.
     */
    std::optional<QSize> waylandSize(TestClient& client, int number, const std::function<bool(QSize)>& fits,
                                     std::chrono::milliseconds within = std::chrono::seconds(3)) {
        std::optional<QSize> latest;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!(latest && fits(*latest)) && std::chrono::steady_clock::now() < deadline) {
            const auto line = client.readLine(std::chrono::milliseconds(100));
            int n = 0, w = 0, h = 0;
            if (line && std::sscanf(line->c_str(), "size %d %d %d", &n, &w, &h) == 3 && n == number)
                latest = QSize(w, h);
        }
        return latest;
    }

    DeclaredIdentities identities;
    KWinWindowServer server{identities};
    XProbe probe;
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
            throw std::runtime_error("KWin does not list the test client's windows");
        return client;
    }
};

} // namespace pellory::test
