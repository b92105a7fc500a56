#include "model/WireFormat.h"

#include <QTimeZone>

namespace pellory::WireFormat {

namespace {

// Reads `count` decimal digits at `at`; -1 when any is not a digit.
int digits(const QString& text, qsizetype at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(at + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

bool hasAt(const QString& text, qsizetype at, char expected) {
    return text.at(at) == QLatin1Char(expected);
}

// The epoch stands in for a missing time so that a written file can always be read back.
QDateTime writable(const QDateTime& moment) {
    return moment.isValid() ? moment : QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
}

} // namespace

QString formatTimestamp(const QDateTime& moment) {
    QDateTime utc = writable(moment).toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseTimestamp(const QString& text) {
    // Fixed layout: yyyy-MM-ddTHH:mm:ss followed by Z (20 characters) or ±hh:mm (25).
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    if (!hasAt(text, 4, '-') || !hasAt(text, 7, '-') || !hasAt(text, 10, 'T') || !hasAt(text, 13, ':') ||
        !hasAt(text, 16, ':'))
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (!hasAt(text, 19, 'Z'))
            return std::nullopt;
    } else {
        const bool plus = hasAt(text, 19, '+');
        if ((!plus && !hasAt(text, 19, '-')) || !hasAt(text, 22, ':'))
            return std::nullopt;
        const int offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (plus ? 1 : -1) * (offsetHours * 3600 + offsetMinutes * 60);
    }
    const QDateTime moment = QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
    // An offset can push the moment out of the four-digit years the written form has room for.
    if (moment.date().year() < 1 || moment.date().year() > 9999)
        return std::nullopt;
    return moment;
}

QString formatUuid(const QUuid& uuid) {
    const std::array<char, 36> text = uuidCharacters(uuid);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::array<char, 36> uuidCharacters(const QUuid& uuid) {
    std::array<char, 36> text{};
    std::size_t at = 0;
    const auto put = [&](quint32 value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text[at++] = "0123456789ABCDEF"[(value >> shift) & 0xf];
    };
    put(uuid.data1, 8);
    text[at++] = '-';
    put(uuid.data2, 4);
    text[at++] = '-';
    put(uuid.data3, 4);
    text[at++] = '-';
    put(uuid.data4[0], 2);
    put(uuid.data4[1], 2);
    text[at++] = '-';
    for (int i = 2; i < 8; ++i)
        put(uuid.data4[i], 2);
    return text;
}

std::optional<QUuid> parseUuid(const QString& text) {
    if (text.size() != 36 || text.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    // fromString answers the nil UUID for bad text, so the nil text itself needs a second look.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

} // namespace pellory::WireFormat
