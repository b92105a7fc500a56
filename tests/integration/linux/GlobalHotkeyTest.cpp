/*
 * Presses key combinations through xdotool and checks which of them reach GlobalHotkeyManager's
 * onTrigger, while CompetingClient holds or probes the same grabs over its own X connection. The X
 * server gives a key combination on a window to one client at a time, so a granted or refused grab
 * shows whether somebody else holds it. The fixture creates the manager without registering
 * anything, and each test calls registerHotkeys once its scene is set. Triggers arrive through the
 * event loop, so each press is followed by a short spin.
 */
#include "DesktopSupport.h"
#include "automation/GlobalHotkeyManager.h"
#include "platform/linux/QtScheduler.h"
#include "platform/x11/gui/X11HotkeyService.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

/** Another X client that grabs Control+Super+digit on the root window, as a competing program would. */
class CompetingClient {
public:
    // A null display name means the one in DISPLAY. The separate connection makes this a different
    // client in the server's eyes, without which its grabs would not conflict with the manager's.
    CompetingClient() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    // Disconnecting also makes the server drop the grabs this client holds, so no explicit ungrab
    // is needed.
    ~CompetingClient() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    // A copy would free the symbols and close the connection a second time.
    CompetingClient(const CompetingClient&) = delete;
    CompetingClient& operator=(const CompetingClient&) = delete;

    /** Grabs Control+Super(+extra modifiers)+digit; true when the server granted it. */
    bool grab(int digit, quint16 extraModifiers = 0) {
        // The keysyms of the digits equal their ASCII codes: for 4 this is 0x30 + 4 = 0x34. The
        // grab itself needs the keycode, which depends on the current keyboard mapping.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, xcb_keysym_t(0x30 + digit));
        if (!codes)
            return false;
        const xcb_keycode_t keycode = codes[0];
        std::free(codes);
        // The checked request waits for the server's verdict, so the answer is final on return. A
        // combination held by another client comes back as an error.
        xcb_generic_error_t* error = xcb_request_check(
            m_connection,
            xcb_grab_key_checked(m_connection, 0, m_root,
                                 quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4 | extraModifiers), keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool granted = error == nullptr;
        std::free(error);
        return granted;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

class GlobalHotkeys : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<GlobalHotkeyManager>(service, scheduler, diagnostics);
        manager->onTrigger = [this](int number) {
            triggers.push_back(number);
            // Once false it stays false, so a single callback on the wrong thread is not hidden by
            // later correct ones.
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        };
    }

    /** Presses keys with xdotool and lets the events and the deferred callbacks arrive. */
    void press(const QString& keys) {
        // A failure here is recorded but leaves only this function, so the calling test goes on to
        // its own checks.
        ASSERT_EQ(runCommand(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}).exitCode, 0)
            << keys.toStdString();
        spinFor(150ms);
    }
    void pressDigits(std::initializer_list<int> digits) {
        for (const int digit : digits)
            press(QStringLiteral("ctrl+super+%1").arg(digit));
    }

    X11HotkeyService service;
    QtScheduler scheduler;
    std::ostringstream diagnostics;
    std::unique_ptr<GlobalHotkeyManager> manager;
    std::vector<int> triggers;
    bool onMainThread = true;
};

// The digits are pressed out of order, so a manager that merely counted presses would not pass.
TEST_F(GlobalHotkeys, EachShortcutTriggersItsNumberOnTheMainThread) {
    manager->registerHotkeys();
    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_EQ(manager->hotKeyRefs().size(), 6u);

    pressDigits({3, 1, 6, 2, 5, 4});
    EXPECT_EQ(triggers, (std::vector<int>{3, 1, 6, 2, 5, 4}));
    EXPECT_TRUE(onMainThread);
}

// 7 lies just past the six shortcuts; the other presses have one modifier too few or one too many.
TEST_F(GlobalHotkeys, OtherCombinationsDoNothing) {
    manager->registerHotkeys();
    press(QStringLiteral("ctrl+super+7"));
    press(QStringLiteral("ctrl+3"));
    press(QStringLiteral("super+3"));
    press(QStringLiteral("ctrl+super+shift+3"));
    press(QStringLiteral("ctrl+alt+super+3"));
    EXPECT_TRUE(triggers.empty());
}

// X compares the full modifier state, lock bits included, so a grab on Control+Super alone would
// miss these presses. The toggles give 2 with NumLock, 5 with both locks and 6 with CapsLock only,
// and the last one leaves both off again.
TEST_F(GlobalHotkeys, WorkWithNumLockAndCapsLockOn) {
    manager->registerHotkeys();
    press(QStringLiteral("Num_Lock"));
    pressDigits({2});
    press(QStringLiteral("Caps_Lock"));
    pressDigits({5});
    press(QStringLiteral("Num_Lock"));
    pressDigits({6});
    press(QStringLiteral("Caps_Lock"));
    EXPECT_EQ(triggers, (std::vector<int>{2, 5, 6}));
}

TEST_F(GlobalHotkeys, FollowKeyboardMappingChanges) {
    manager->registerHotkeys();
    // Super moves to another modifier bit (an xmodmap change).
    ASSERT_EQ(runCommand(QStringLiteral("xmodmap"),
                         {QStringLiteral("-e"), QStringLiteral("remove mod4 = Super_L Super_R"),
                          QStringLiteral("-e"), QStringLiteral("add mod3 = Super_L Super_R")})
                  .exitCode,
              0);
    // Gives the mapping notification time to arrive and the grabs time to move to the new modifier
    // before the next press.
    spinFor(300ms);
    pressDigits({3});
    // A whole new keymap, as a layout switch or a plugged-in keyboard brings, puts it back on Mod4.
    ASSERT_EQ(runCommand(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).exitCode, 0);
    spinFor(300ms);
    pressDigits({3, 5});
    EXPECT_EQ(triggers, (std::vector<int>{3, 3, 5}));
}

// 1200 ms of holding leaves 540 ms after the repeat starts, enough for about 13 repeated presses
// that must not trigger again.
TEST_F(GlobalHotkeys, HeldShortcutTriggersOnce) {
    manager->registerHotkeys();
    ASSERT_EQ(
        runCommand(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl+super+3")})
            .exitCode,
        0);
    // Auto-repeat starts after 660 ms on Xvfb and then repeats every 40 ms.
    spinFor(1200ms);
    ASSERT_EQ(runCommand(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+super+3")})
                  .exitCode,
              0);
    spinFor(150ms);
    EXPECT_EQ(triggers, (std::vector<int>{3}));
}

TEST_F(GlobalHotkeys, ShortcutHeldByAnotherClientFailsAloneAndIsReleasedCompletely) {
    CompetingClient other;
    ASSERT_TRUE(other.grab(4));
    manager->registerHotkeys();
    // The diagnostics name only 4, and five registrations remain: one refusal must not cost the
    // other shortcuts.
    EXPECT_EQ(diagnostics.str(), "Failed to register global hotkey for 4\n");
    EXPECT_EQ(manager->hotKeyRefs().size(), 5u);

    pressDigits({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(triggers, (std::vector<int>{1, 2, 3, 5, 6}));

    // The other client grabbed only the plain variant; the lock variants of our failed attempt must not
    // stay behind, holding the key for nothing (NumLock is Mod2 in Xvfb's keymap).
    CompetingClient third;
    // `other` is still alive and holds the combination without lock bits, so these three can be
    // refused only because of a leftover grab of the manager.
    EXPECT_TRUE(third.grab(4, XCB_MOD_MASK_LOCK));
    EXPECT_TRUE(third.grab(4, XCB_MOD_MASK_2));
    EXPECT_TRUE(third.grab(4, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK));
}

// The same client asks for the same key before and after, so the change from refused to granted
// comes from unregistering.
TEST_F(GlobalHotkeys, UnregisteringReleasesTheGrabsForOthers) {
    manager->registerHotkeys();
    CompetingClient other;
    EXPECT_FALSE(other.grab(1)) << "our grab should keep others out while registered";

    manager->unregisterHotkeys();
    pressDigits({1, 2});
    EXPECT_TRUE(triggers.empty());
    EXPECT_TRUE(other.grab(1));
}

// One press must still give one trigger, {2} and not {2, 2}.
TEST_F(GlobalHotkeys, RegisteringTwiceKeepsOneSetOfGrabs) {
    manager->registerHotkeys();
    manager->registerHotkeys();
    EXPECT_EQ(diagnostics.str(), "");
    pressDigits({2});
    EXPECT_EQ(triggers, (std::vector<int>{2}));
}

TEST_F(GlobalHotkeys, DestroyingTheManagerReleasesEverything) {
    manager->registerHotkeys();
    // The service lives on in the fixture, so the grabs have to be released by the manager's
    // destruction and not by the service's.
    manager.reset();
    CompetingClient other;
    for (int digit = 1; digit <= 6; ++digit)
        EXPECT_TRUE(other.grab(digit)) << digit;
}

} // namespace
} // namespace pellory::test
