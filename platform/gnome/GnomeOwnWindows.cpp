#include "platform/gnome/GnomeOwnWindows.h"

#include "platform/gnome/GnomeShellChannel.h"

#include <QLoggingCategory>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcOwn, "pellory.gnome.own")

} // namespace

std::optional<QPoint> GnomeOwnWindows::pointerPosition() {
    const GnomeShellReply reply = m_channel.call(QStringLiteral("GetPointer"));
    if (!reply || reply.arguments.size() != 2) {
        qCInfo(lcOwn) << "no pointer position from GNOME Shell:" << reply.error;
        return std::nullopt;
    }
    return QPoint(reply.arguments.at(0).toInt(), reply.arguments.at(1).toInt());
}

bool GnomeOwnWindows::placeOwnWindow(const QString& title, QPoint topLeft) {
    const GnomeShellReply reply =
        m_channel.call(QStringLiteral("PlaceOwnWindow"), {title, topLeft.x(), topLeft.y()});
    if (!reply || reply.arguments.size() != 1) {
        qCInfo(lcOwn) << "GNOME Shell did not place" << title << ":" << reply.error;
        return false;
    }
    return reply.arguments.first().toBool();
}

} // namespace pellory
