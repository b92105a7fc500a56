/*
 * Calls the shell extension's D-Bus methods from connections that do and do not own Pellory's bus
 * name, and checks which ones get an answer. The calls are built by hand in callExtension instead
 * of going through GnomeShellChannel, so a test can pick the connection that appears as sender.
 * The second test moves the name to another connection and has to hand it back before its last
 * check through the fixture's server.
 */
#include "GnomeFixture.h"
#include "platform/gnome/GnomeShellNames.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace pellory::test {

namespace {

QDBusMessage callExtension(QDBusConnection bus, const QString& method, const QVariantList& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(GnomeShellNames::service(), GnomeShellNames::servicePath(),
                                                       GnomeShellNames::serviceInterface(), method);
    call.setArguments(args);
    // Blocks this thread for up to 5000 ms. A timeout also comes back as an ErrorMessage, under
    // another error name, which is why the tests compare errorName with accessDenied.
    return bus.call(call, QDBus::Block, 5000);
}

const QString accessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

} // namespace

TEST_F(GnomeFixture, AnotherClientOfTheBusIsRefusedEveryMethod) {
    // The fixture's channel owns Pellory's name: this second connection does not.
    QDBusConnection foreign = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("foreign"));
    ASSERT_TRUE(foreign.isConnected());
    const std::vector<std::pair<QString, QVariantList>> calls{
        {QStringLiteral("GetInfo"), {}},
        {QStringLiteral("GetWindows"), {}},
        {QStringLiteral("Act"), {QStringLiteral("close"), QVariant::fromValue(QList<qulonglong>{1})}},
        {QStringLiteral("GrabHotkey"), {uint(3)}},
        {QStringLiteral("GetPointer"), {}},
        {QStringLiteral("PlaceOwnWindow"), {QStringLiteral("x"), 0, 0}},
        {QStringLiteral("SetPanelButton"), {true}},
    };
    for (const auto& [method, args] : calls) {
        const QDBusMessage reply = callExtension(foreign, method, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method.toStdString();
        EXPECT_EQ(reply.errorName(), accessDenied) << method.toStdString();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("foreign"));
}

TEST_F(GnomeFixture, OnlyTheCurrentOwnerOfPellorysNameIsServed) {
    TestClient& client = startWayland({"--app-id", "org.pellory.Guarded"});
    // Looked up while the channel still owns the name, because the same query is refused once the
    // name has passed on.
    const WindowId window = windowsOf(client).at(0);
    // Pellory's name passes to another connection: the old owner is refused
    // from then on, the new one served.
    QDBusConnection ours = channel.bus();
    ASSERT_TRUE(ours.interface()->unregisterService(GnomeShellNames::client()));
    QDBusConnection next = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("next"));
    ASSERT_TRUE(next.interface()->registerService(GnomeShellNames::client()).isValid());

    EXPECT_EQ(callExtension(ours, QStringLiteral("GetWindows")).errorName(), accessDenied);
    EXPECT_EQ(callExtension(ours, QStringLiteral("Act"),
                            {QStringLiteral("close"), QVariant::fromValue(QList<qulonglong>{window})})
                  .errorName(),
              accessDenied);
    EXPECT_EQ(callExtension(next, QStringLiteral("GetWindows")).type(), QDBusMessage::ReplyMessage);
    // An error reply alone would not show that the window was left alone, so the client gets 300
    // ms in which a close could take effect.
    EXPECT_FALSE(client.waitForExit(std::chrono::milliseconds(300))) << "a refused close reached the window";

    next.interface()->unregisterService(GnomeShellNames::client());
    QDBusConnection::disconnectFromBus(QStringLiteral("next"));
    // registerService does not queue for a name by default, so `next` has to give it up first.
    ASSERT_TRUE(ours.interface()->registerService(GnomeShellNames::client()).isValid());
    EXPECT_TRUE(server.isTrusted(false));
}

} // namespace pellory::test
