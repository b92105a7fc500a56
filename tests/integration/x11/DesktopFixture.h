#pragma once

#include "TestClient.h"
#include "XProbe.h"
#include "platform/linux/DesktopEntryAppIdentity.h"
#include "platform/x11/X11WindowServer.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace pellory::test {

/** The backend under test, the probe that checks it, and the clients a test starts. */
class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(probe.isConnected()) << "no X display; run through run-on-desktop.sh";
    }

    /** Starts a test client and waits until the manager lists all its windows with frames. */
    TestClient& start(std::vector<std::string> args, std::string program = {}) {
        clients.push_back(std::make_unique<TestClient>(args, program));
        if (!clients.back()->isReady()) {
            // Seen very rarely on a machine under heavy load: a client whose
            // window never reaches the manager. A second one must come up.
            std::fprintf(stderr, "test client did not come up; starting it once more\n");
            clients.back() = std::make_unique<TestClient>(args, program);
        }
        TestClient& client = *clients.back();
        // Thrown, not asserted: the caller indexes the windows right away, and
        // GoogleTest turns the exception into this test's failure.
        if (!client.isReady())
            throw std::runtime_error("the test client did not come up");
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto stacking = probe.stackingFrontFirst();
                for (unsigned w : client.windows()) {
                    if (std::find(stacking.begin(), stacking.end(), w) == stacking.end() ||
                        !probe.cardinal(w, "_NET_FRAME_EXTENTS"))
                        return false;
                }
                return true;
            },
            std::chrono::seconds(30)));
        return client;
    }

    /** The outer frame of a window whose frame corner is at `corner` and whose client area has `size`. */
    QRect frameOf(unsigned window, QPoint corner, QSize size) {
        const QMargins e = probe.frameExtents(window);
        return QRect(corner, size.grownBy(e));
    }

    DesktopEntryAppIdentity identities;
    X11WindowServer server{identities};
    XProbe probe;
    std::vector<std::unique_ptr<TestClient>> clients;
};

} // namespace pellory::test
