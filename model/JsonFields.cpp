/*
 * Checks and converts the members of a parsed QJsonObject, throwing a JsonDecodeError that carries
 * the path of the value at fault. The accessors look a member up through required or optional,
 * which settle whether it is there, and then pass it with its path to a converter that checks type
 * and range. The converters take a bare value and a path, so they serve array elements as well as
 * members. Each reader keeps its own path, and pathOf extends it for a nested reader.
 */
#include "model/JsonFields.h"

#include "model/WireFormat.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace pellory {

namespace {

[[noreturn]] void failAt(const QString& path, const QString& what) {
    throw JsonDecodeError{path + QStringLiteral(": ") + what};
}

// Integers are JSON numbers with no fraction; 3.0 is accepted as 3, 3.5 is not.
double integral(const QJsonValue& value, const QString& path, double lowest, double highest) {
    // toNumber has already refused infinities and non-numbers, so trunc sees a finite value. The
    // range check must happen before the callers cast, because casting a double that does not fit
    // the integer type is undefined.
    const double number = JsonFields::toNumber(value, path);
    if (std::trunc(number) != number)
        failAt(path, QStringLiteral("expected an integer"));
    if (number < lowest || number > highest)
        failAt(path, QStringLiteral("integer out of range"));
    return number;
}

int toInt(const QJsonValue& value, const QString& path) {
    return static_cast<int>(
        integral(value, path, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Both limits are exact in a double, so the edge is sharp: 4294967295 is accepted, while
// 4294967296 and -1 are out of range.
quint32 toUnsigned32(const QJsonValue& value, const QString& path) {
    return static_cast<quint32>(integral(value, path, 0, std::numeric_limits<quint32>::max()));
}

QUuid toUuid(const QJsonValue& value, const QString& path) {
    // A value that is no string fails inside toString with its own message; the message below is
    // for a string that does not parse as a UUID.
    const std::optional<QUuid> uuid = WireFormat::parseUuid(JsonFields::toString(value, path));
    if (!uuid)
        failAt(path, QStringLiteral("expected a UUID"));
    return *uuid;
}

} // namespace

// The path is stored before the body runs, so the failure below can name it. The parameter itself
// has been moved from by then and must not be used.
JsonFields::JsonFields(const QJsonValue& value, QString path) : m_path(std::move(path)) {
    if (!value.isObject())
        failAt(m_path, QStringLiteral("expected an object"));
    m_object = value.toObject();
}

QString JsonFields::pathOf(const QString& key) const {
    return m_path + QLatin1Char('.') + key;
}

void JsonFields::fail(const QString& key, const QString& what) const {
    failAt(pathOf(key), what);
}

std::optional<QJsonValue> JsonFields::optional(const QString& key) const {
    const auto found = m_object.constFind(key);
    // The end test has to come first, as an end iterator must not be dereferenced. A null member
    // leaves here as nullopt, which is how required comes to report it as missing.
    if (found == m_object.constEnd() || found->isNull())
        return std::nullopt;
    return *found;
}

QJsonValue JsonFields::required(const QString& key) const {
    std::optional<QJsonValue> value = optional(key);
    // fail does not return, so the value is present when it is dereferenced below.
    if (!value)
        fail(key, QStringLiteral("missing"));
    return *value;
}

QString JsonFields::toString(const QJsonValue& value, const QString& path) {
    if (!value.isString())
        failAt(path, QStringLiteral("expected a string"));
    return value.toString();
}

double JsonFields::toNumber(const QJsonValue& value, const QString& path) {
    if (!value.isDouble())
        failAt(path, QStringLiteral("expected a number"));
    const double number = value.toDouble();
    // A non-finite number could not be written back as JSON.
    if (!std::isfinite(number))
        failAt(path, QStringLiteral("expected a finite number"));
    return number;
}

// One bad element fails the whole list, and its index from zero joins the path: a number in second
// place under root.urls reports root.urls[1]. A null element is not skipped but fails as a
// non-string.
QStringList JsonFields::toStringList(const QJsonValue& value, const QString& path) {
    if (!value.isArray())
        failAt(path, QStringLiteral("expected an array"));
    const QJsonArray array = value.toArray();
    QStringList strings;
    strings.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        strings.push_back(toString(array.at(i), path + QStringLiteral("[%1]").arg(i)));
    return strings;
}

QString JsonFields::string(const QString& key) const {
    return toString(required(key), pathOf(key));
}

std::optional<QString> JsonFields::optionalString(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    // Being optional excuses absence and null, not a wrong type: a member holding 5 still throws
    // here. The other optional accessors follow the same rule.
    return value ? std::optional<QString>(toString(*value, pathOf(key))) : std::nullopt;
}

bool JsonFields::boolean(const QString& key) const {
    const QJsonValue value = required(key);
    // There is no conversion from numbers or text, so 1 and "true" are both refused.
    if (!value.isBool())
        fail(key, QStringLiteral("expected true or false"));
    return value.toBool();
}

double JsonFields::number(const QString& key) const {
    return toNumber(required(key), pathOf(key));
}

std::optional<double> JsonFields::optionalNumber(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    return value ? std::optional<double>(toNumber(*value, pathOf(key))) : std::nullopt;
}

int JsonFields::integer(const QString& key) const {
    return toInt(required(key), pathOf(key));
}

std::optional<int> JsonFields::optionalInteger(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    return value ? std::optional<int>(toInt(*value, pathOf(key))) : std::nullopt;
}

quint32 JsonFields::unsigned32(const QString& key) const {
    return toUnsigned32(required(key), pathOf(key));
}

std::optional<quint32> JsonFields::optionalUnsigned32(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    return value ? std::optional<quint32>(toUnsigned32(*value, pathOf(key))) : std::nullopt;
}

QUuid JsonFields::uuid(const QString& key) const {
    return toUuid(required(key), pathOf(key));
}

std::optional<QUuid> JsonFields::optionalUuid(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    return value ? std::optional<QUuid>(toUuid(*value, pathOf(key))) : std::nullopt;
}

QDateTime JsonFields::timestamp(const QString& key) const {
    // string has already dealt with a missing member or a wrong type, so an empty result means
    // that the text did not parse.
    const std::optional<QDateTime> moment = WireFormat::parseTimestamp(string(key));
    if (!moment)
        fail(key, QStringLiteral("expected a date-time such as 2024-05-01T09:30:00Z"));
    return *moment;
}

QJsonArray JsonFields::array(const QString& key) const {
    const QJsonValue value = required(key);
    if (!value.isArray())
        fail(key, QStringLiteral("expected an array"));
    return value.toArray();
}

// An absent member and an empty array stay distinct: the first gives nullopt, the second an array
// of size zero. A caller can therefore tell "not given" from "given as none".
std::optional<QJsonArray> JsonFields::optionalArray(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        fail(key, QStringLiteral("expected an array"));
    return value->toArray();
}

} // namespace pellory
