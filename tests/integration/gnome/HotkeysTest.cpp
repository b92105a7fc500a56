/*
 * Registers Control+Super+digit hotkeys through the extension and presses them with synthetic
 * keys, checking which handler ids arrive. Presses come back as D-Bus signals, so the test must
 * run Qt's event loop through spinUntil before looking at `pressed`. A second connection listens
 * for the same signal to show that presses are not broadcast.
 */
#include "GnomeFixture.h"
#include "RemoteDesktopKeys.h"
#include "platform/gnome/GnomeHotkeyService.h"
#include "platform/gnome/GnomeShellNames.h"

#include <QObject>

namespace pellory::test {

namespace {

constexpr uint leftCtrl = 29;
constexpr uint leftMeta = 125;
// Holds for digits 1 to 9: digitKey(3) is 4 and digitKey(6) is 7. The 0 key does not follow this
// pattern.
uint digitKey(int digit) {
    return uint(digit + 1); // evdev: 2 is the 1 key
}

/** Another client that listens for the extension's hotkey signal. */
class Eavesdropper : public QObject {
    Q_OBJECT
public:
    int heard = 0;
public Q_SLOTS:
    void onPressed(uint) { ++heard; }
};

} // namespace

TEST_F(GnomeFixture, ControlSuperDigitReachesPelloryAloneAndStopsWhenReleased) {
    GnomeHotkeyService hotkeys(channel);
    std::vector<quint32> pressed;
    ASSERT_TRUE(hotkeys.installHandler([&](quint32 id) { pressed.push_back(id); }));
    std::vector<HotkeyHandle> handles;
    for (int digit = 1; digit <= 6; ++digit) {
        // The id differs from the digit, so 103 in `pressed` is the id registered for digit 3.
        // Handles are stored in digit order, which puts digit 3 at index 2.
        const auto handle = hotkeys.registerHotkey(digit, quint32(100 + digit));
        ASSERT_TRUE(handle) << "Control+Super+" << digit;
        handles.push_back(*handle);
    }
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("eavesdropper"));
    Eavesdropper eavesdropper;
    ASSERT_TRUE(other.connect(GnomeShellNames::service(), GnomeShellNames::servicePath(),
                              GnomeShellNames::serviceInterface(), QStringLiteral("HotkeyPressed"), &eavesdropper,
                              SLOT(onPressed(uint))));

    RemoteDesktopKeys keys;
    ASSERT_TRUE(keys.error().isEmpty()) << keys.error().toStdString();
    ASSERT_TRUE(keys.chord({leftCtrl, leftMeta, digitKey(3)}));
    EXPECT_TRUE(spinUntil([&] { return !pressed.empty(); })) << "no press arrived";
    ASSERT_TRUE(keys.chord({leftCtrl, leftMeta, digitKey(6)}));
    EXPECT_TRUE(spinUntil([&] { return pressed.size() >= 2; }));
    EXPECT_EQ(pressed, (std::vector<quint32>{103, 106}));
    EXPECT_EQ(eavesdropper.heard, 0) << "another client saw which key was pressed";

    // A released key no longer arrives; the others still do.
    hotkeys.unregisterHotkey(handles.at(2));
    // Without this the two earlier presses would end the wait below at once.
    pressed.clear();
    ASSERT_TRUE(keys.chord({leftCtrl, leftMeta, digitKey(3)}));
    // Sent after the released key: if 103 were still delivered, it would be expected ahead of 101
    // and so be in the list when the wait ends.
    ASSERT_TRUE(keys.chord({leftCtrl, leftMeta, digitKey(1)}));
    EXPECT_TRUE(spinUntil([&] { return !pressed.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, (std::vector<quint32>{101}));
    QDBusConnection::disconnectFromBus(QStringLiteral("eavesdropper"));
}

TEST_F(GnomeFixture, KeysOfAPelloryThatQuitAreFreeForTheNext) {
    {
        GnomeHotkeyService first(channel);
        ASSERT_TRUE(first.registerHotkey(2, 2));
    }
    // Released by the destructor: the next instance takes the same key.
    GnomeHotkeyService second(channel);
    EXPECT_TRUE(second.registerHotkey(2, 2));
}

} // namespace pellory::test

#include "HotkeysTest.moc"
