/*
 * Checks members that have already been read into a JsonMember array, addressing them by index
 * instead of looking up names. A scalar accessor goes through required, which refuses missing and
 * null, then tests the kind and returns the stored value. The narrower types build on the wider
 * ones: integers on number, UUIDs and timestamps on string. Members and names are borrowed through
 * spans, so the caller's arrays must outlive the reader.
 */
#include "model/RecordFields.h"

#include "model/WireFormat.h"

#include <cmath>
#include <limits>

namespace pellory {

namespace {

[[noreturn]] void failAt(const QString& path, const QString& what) {
    throw JsonDecodeError{path + QStringLiteral(": ") + what};
}

// The reader keeps missing and null apart, but both count as absent here, so has and required
// agree.
bool present(const JsonMember& member) {
    return member.kind != JsonMember::Kind::missing && member.kind != JsonMember::Kind::null;
}

} // namespace

// The same index picks the member and its name, so both arrays must share one order and the index
// must lie within them; the spans do not check it. m_path is called here, on failure, so
// successful reads do not pay for building a path.
void RecordFields::fail(int key, const QString& what) const {
    failAt(m_path() + QLatin1Char('.') + m_keys[static_cast<std::size_t>(key)], what);
}

bool RecordFields::has(int key) const {
    return present(m_members[static_cast<std::size_t>(key)]);
}

// The reference points into the caller's member array and is good for as long as that array is.
const JsonMember& RecordFields::required(int key) const {
    const JsonMember& member = m_members[static_cast<std::size_t>(key)];
    if (!present(member))
        fail(key, QStringLiteral("missing"));
    return member;
}

QString RecordFields::string(int key) const {
    const JsonMember& member = required(key);
    if (member.kind != JsonMember::Kind::string)
        fail(key, QStringLiteral("expected a string"));
    // The text is copied and the member stays as it was, so it can be read again, unlike a
    // container, which decoded moves out.
    return member.text;
}

std::optional<QString> RecordFields::optionalString(int key) const {
    // has rules out absence first, so whatever string still throws is a wrong type, which optional
    // members are not excused from.
    return has(key) ? std::optional<QString>(string(key)) : std::nullopt;
}

bool RecordFields::boolean(int key) const {
    const JsonMember& member = required(key);
    if (member.kind != JsonMember::Kind::boolean)
        fail(key, QStringLiteral("expected true or false"));
    return member.flag;
}

double RecordFields::number(int key) const {
    const JsonMember& member = required(key);
    if (member.kind != JsonMember::Kind::number)
        fail(key, QStringLiteral("expected a number"));
    // A non-finite number could not be written back as JSON.
    if (!std::isfinite(member.number))
        fail(key, QStringLiteral("expected a finite number"));
    return member.number;
}

std::optional<double> RecordFields::optionalNumber(int key) const {
    return has(key) ? std::optional<double>(number(key)) : std::nullopt;
}

// Integers are JSON numbers with no fraction; 3.0 is accepted as 3, 3.5 is not.
double RecordFields::integral(int key, double lowest, double highest) const {
    // number lets through finite values alone. Both tests below must pass before the callers cast,
    // since a double outside the target type's range has no defined conversion: 2147483648 is
    // refused for int but accepted for quint32.
    const double value = number(key);
    if (std::trunc(value) != value)
        fail(key, QStringLiteral("expected an integer"));
    if (value < lowest || value > highest)
        fail(key, QStringLiteral("integer out of range"));
    return value;
}

int RecordFields::integer(int key) const {
    return static_cast<int>(integral(key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> RecordFields::optionalInteger(int key) const {
    return has(key) ? std::optional<int>(integer(key)) : std::nullopt;
}

quint32 RecordFields::unsigned32(int key) const {
    return static_cast<quint32>(integral(key, 0, std::numeric_limits<quint32>::max()));
}

std::optional<quint32> RecordFields::optionalUnsigned32(int key) const {
    return has(key) ? std::optional<quint32>(unsigned32(key)) : std::nullopt;
}

QUuid RecordFields::uuid(int key) const {
    // A missing or non-text member throws inside string, so the failure below concerns the form of
    // the text.
    const std::optional<QUuid> uuid = WireFormat::parseUuid(string(key));
    if (!uuid)
        fail(key, QStringLiteral("expected a UUID"));
    return *uuid;
}

std::optional<QUuid> RecordFields::optionalUuid(int key) const {
    return has(key) ? std::optional<QUuid>(uuid(key)) : std::nullopt;
}

QDateTime RecordFields::timestamp(int key) const {
    const std::optional<QDateTime> moment = WireFormat::parseTimestamp(string(key));
    if (!moment)
        fail(key, QStringLiteral("expected a date-time such as 2024-05-01T09:30:00Z"));
    return *moment;
}

} // namespace pellory
