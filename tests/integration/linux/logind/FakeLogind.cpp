// pellory-fake-logind [--no-name]
//
// Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS), takes the name
// org.freedesktop.login1 unless --no-name is given (then it plays an impostor
// that sends the same signal under its own unique name), prints "ready", and
// then reads commands from standard input, one a line:
//   sleep   sends PrepareForSleep(true)
//   wake    sends PrepareForSleep(false)
// and prints "sent" once the message left. It exits on end of input.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool takeName = !app.arguments().contains(QStringLiteral("--no-name"));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake-logind: no bus\n");
        return 2;
    }
    if (takeName && !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake-logind: name taken\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, std::size_t(count));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command != "sleep" && command != "wake")
                continue;
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                                             QStringLiteral("PrepareForSleep"));
            signal << (command == "sleep");
            bus.send(signal);
            // A round trip to the bus guarantees the signal went out before "sent" is printed.
            bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
            std::printf("sent\n");
            std::fflush(stdout);
        }
    });
    return app.exec();
}
