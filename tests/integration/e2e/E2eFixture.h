#pragma once

#include "Desktop.h"
#include "model/WorkspaceJson.h"

#include <QRect>
#include <gtest/gtest.h>
#include <vector>

namespace pellory::test {

/** The probe, the clients a test starts and a few ways of looking at their windows. */
class E2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(probe.isConnected()) << "no X display; run through run-on-desktop.sh";
    }

    /** Starts a test client and waits until the manager has framed all its windows. */
    Client& start(const QString& wmClass, const QString& title, const QStringList& geometries,
                  const QStringList& extra = {}) {
        clients.push_back(std::make_unique<Client>(wmClass, title, geometries, extra));
        Client& client = *clients.back();
        EXPECT_EQ(client.windows().size(), static_cast<std::size_t>(geometries.size()));
        EXPECT_TRUE(probe.waitForManaged(client.windows()));
        return client;
    }
    /** Alpha (two windows) and Beta (one), the apps of most workspaces here; Beta on top. */
    void startAlphaAndBeta() {
        alpha = &start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100", "520x320+700+150"});
        beta = &start("pellorybeta,PelloryBeta", "Beta %n", {"400x250+1400+300"});
    }
    std::vector<unsigned> allWindows() const {
        std::vector<unsigned> windows;
        for (const auto& client : clients)
            windows.insert(windows.end(), client->windows().begin(), client->windows().end());
        return windows;
    }
    /** The outer frames of `windows`, in their stacking order, front first. */
    std::vector<QRect> layout(const std::vector<unsigned>& windows) {
        std::vector<QRect> frames;
        for (unsigned window : relativeStacking(probe, windows))
            frames.push_back(probe.outerFrame(window).value_or(QRect()));
        return frames;
    }
    /** Moves and resizes every window elsewhere and changes their stacking. */
    void disturb(const std::vector<unsigned>& windows) {
        int step = 0;
        for (unsigned window : windows) {
            EXPECT_TRUE(moveWindow(window, QRect(2600 - 90 * step, 500 + 40 * step, 300 + 10 * step, 200)));
            ++step;
        }
        // The backmost window to the front.
        const std::vector<unsigned> stacking = relativeStacking(probe, windows);
        EXPECT_TRUE(sh(QStringLiteral("wmctrl -i -a %1").arg(stacking.back())));
        EXPECT_TRUE(waitUntil([&] { return relativeStacking(probe, windows).front() == stacking.back(); }));
    }
    /** The saved workspaces, decoded. */
    std::vector<WorkspaceState> savedStates() {
        return WorkspaceJson::decodeStates(readStates()).value_or(std::vector<WorkspaceState>());
    }

    Probe probe;
    std::vector<std::unique_ptr<Client>> clients;
    Client* alpha = nullptr;
    Client* beta = nullptr;
};

} // namespace pellory::test
