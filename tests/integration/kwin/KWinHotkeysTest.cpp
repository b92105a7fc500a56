#include "KWinSession.h"
#include "automation/GlobalHotkeyManager.h"
#include "platform/kwin/KWinHotkeyService.h"
#include "platform/linux/QtScheduler.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace pellory::test {
namespace {

constexpr int leftCtrl = 29;
constexpr int leftMeta = 125;

// Evdev numbers the top-row digits 1..9 from 2 on, and 0 after them.
int digitKey(int digit) {
    return digit == 0 ? 11 : digit + 1;
}

bool pressControlSuper(int digit) {
    return pressKeys({leftCtrl, leftMeta, digitKey(digit)});
}

// Ctrl+Meta+<digit> as Qt key codes, the way the shortcut service stores keys.
int shortcutKeys(int digit) {
    return 0x04000000 | 0x10000000 | (0x30 + digit);
}

/** Another program's global shortcut, set through the service the way KDE's own library does. */
class OtherComponent {
public:
    explicit OtherComponent(int digit, const QString& component = QStringLiteral("other-app"),
                            const QString& name = QStringLiteral("grab"))
        : action{component, name, QStringLiteral("Other"), QStringLiteral("Grab")} {
        call(QStringLiteral("doRegister"), {action});
        const QDBusReply<QList<int>> reply =
            call(QStringLiteral("setShortcut"),
                 {action, QVariant::fromValue(QList<int>{shortcutKeys(digit)}), QVariant::fromValue(6u)});
        granted = reply.isValid() ? reply.value() : QList<int>{};
    }
    ~OtherComponent() { call(QStringLiteral("unregister"), {action[0], action[1]}); }
    OtherComponent(const OtherComponent&) = delete;
    OtherComponent& operator=(const OtherComponent&) = delete;

    static QDBusMessage call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
                                                              QStringLiteral("/kglobalaccel"),
                                                              QStringLiteral("org.kde.KGlobalAccel"), method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }

    const QStringList action;
    QList<int> granted;
};

class KWinHotkeys : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_unique<KWinHotkeyService>();
        ASSERT_TRUE(service->installHandler([this](quint32 id) { pressed.push_back(id); }));
    }

    // Presses arrive in order: once the last expected one is in, an earlier wrong one would be too.
    bool pressAndWait(const std::vector<int>& digits, std::size_t expectedCount) {
        for (const int digit : digits) {
            if (!pressControlSuper(digit))
                return false;
        }
        return spinUntil([&] { return pressed.size() >= expectedCount; });
    }

    std::unique_ptr<KWinHotkeyService> service;
    std::vector<quint32> pressed;
};

TEST_F(KWinHotkeys, PressReachesTheHandlerWithItsId) {
    ASSERT_TRUE(service->registerHotkey(1, 11));
    ASSERT_TRUE(service->registerHotkey(3, 13));
    ASSERT_TRUE(pressAndWait({3, 1}, 2));
    EXPECT_EQ(pressed, (std::vector<quint32>{13, 11}));
}

TEST_F(KWinHotkeys, UnregisteredDigitIsSilentAndFreeForOthers) {
    const auto handle = service->registerHotkey(5, 15);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(service->registerHotkey(6, 16));
    service->unregisterHotkey(*handle);
    ASSERT_TRUE(pressAndWait({5, 6}, 1));
    EXPECT_EQ(pressed, std::vector<quint32>{16});
    OtherComponent other(5);
    EXPECT_EQ(other.granted, QList<int>{shortcutKeys(5)});
}

TEST_F(KWinHotkeys, ShortcutTakenByAnotherComponentFails) {
    OtherComponent other(2);
    ASSERT_EQ(other.granted, QList<int>{shortcutKeys(2)});
    EXPECT_FALSE(service->registerHotkey(2, 12));
    // The other digits are unaffected, and the refused one does not fire for us.
    ASSERT_TRUE(service->registerHotkey(4, 14));
    ASSERT_TRUE(pressAndWait({2, 4}, 1));
    EXPECT_EQ(pressed, std::vector<quint32>{14});
}

TEST_F(KWinHotkeys, ShortcutLeftByAnEarlierRunIsOursAgain) {
    // A run that was killed never released its shortcut; the service still holds it for us.
    OtherComponent leftover(1, QStringLiteral("pellory"), QStringLiteral("restore-workspace-1"));
    ASSERT_EQ(leftover.granted, QList<int>{shortcutKeys(1)});
    ASSERT_TRUE(service->registerHotkey(1, 11));
    ASSERT_TRUE(pressAndWait({1}, 1));
    EXPECT_EQ(pressed, std::vector<quint32>{11});
}

TEST_F(KWinHotkeys, DestructionReleasesEveryShortcut) {
    ASSERT_TRUE(service->registerHotkey(6, 16));
    service.reset();
    OtherComponent other(6);
    EXPECT_EQ(other.granted, QList<int>{shortcutKeys(6)});
}

TEST_F(KWinHotkeys, SignalsFromOthersThanTheServiceAreIgnored) {
    ASSERT_TRUE(service->registerHotkey(1, 11));
    // Anyone may emit on this path and interface; only the service's owner speaks for the keys.
    QDBusConnection forger =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("forger"));
    ASSERT_TRUE(forger.isConnected());
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/component/pellory"),
                                                     QStringLiteral("org.kde.kglobalaccel.Component"),
                                                     QStringLiteral("globalShortcutPressed"));
    forged << QStringLiteral("pellory") << QStringLiteral("restore-workspace-1") << qlonglong(0);
    ASSERT_TRUE(forger.send(forged));
    // The forged signal left before the real press; the bus keeps one sender's order, not two.
    spinFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(pressAndWait({1}, 1));
    EXPECT_EQ(pressed, std::vector<quint32>{11});
    QDBusConnection::disconnectFromBus(QStringLiteral("forger"));
}

// The core's hotkey manager on KWin: a shortcut another program holds is reported and skipped, and
// the others restore by their number.
TEST(KWinHotkeyManager, ReportsTheTakenShortcutAndServesTheRest) {
    OtherComponent other(2);
    ASSERT_EQ(other.granted, QList<int>{shortcutKeys(2)});
    KWinHotkeyService service;
    QtScheduler scheduler;
    std::ostringstream diagnostics;
    GlobalHotkeyManager manager(service, scheduler, diagnostics);
    std::vector<int> triggered;
    manager.onTrigger = [&](int number) { triggered.push_back(number); };
    manager.registerHotkeys();

    EXPECT_EQ(diagnostics.str(), "Failed to register global hotkey for 2\n");
    EXPECT_EQ(manager.hotKeyRefs().size(), std::size_t(GlobalHotkeyManager::shortcutCount - 1));
    for (const int digit : {2, 6, 3})
        ASSERT_TRUE(pressControlSuper(digit));
    EXPECT_TRUE(spinUntil([&] { return triggered.size() >= 2; }));
    EXPECT_EQ(triggered, (std::vector<int>{6, 3}));
}

} // namespace
} // namespace pellory::test
