/*
 * Offers the top bar button and then calls ShowPanelAt from a foreign connection, which must get
 * AccessDenied without the offered callback running.
 */
#include "GnomeFixture.h"
#include "platform/gnome/GnomeOwnWindows.h"
#include "platform/gnome/GnomeShellNames.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

namespace pellory::test {

TEST_F(GnomeFixture, TheTopBarButtonIsOfferedAndOnlyTheExtensionMayOpenThePanel) {
    GnomeOwnWindows own(channel);
    std::vector<QPoint> asked;
    ASSERT_TRUE(own.offerPanelButton([&](QPoint at) { asked.push_back(at); }));

    // Another client calling Pellory's own object is refused and opens nothing.
    QDBusConnection foreign = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
    // Addressed to the connection's unique name, so the call reaches this process's own object
    // whoever holds the well-known name.
    QDBusMessage call = QDBusMessage::createMethodCall(channel.bus().baseService(), GnomeShellNames::clientPath(),
                                                       QStringLiteral("com.pellory.Pellory.Panel1"),
                                                       QStringLiteral("ShowPanelAt"));
    call << 10 << 10;
    // A blocking call would keep this thread from running the event loop that has to answer it,
    // and would end in a timeout instead of the refusal.
    QDBusPendingCall pending = foreign.asyncCall(call, 5000);
    // The object answers on this thread's event loop.
    ASSERT_TRUE(spinUntil([&] { return pending.isFinished(); }));
    EXPECT_TRUE(pending.isError());
    EXPECT_EQ(pending.error().type(), QDBusError::AccessDenied);
    EXPECT_TRUE(asked.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
}

} // namespace pellory::test
