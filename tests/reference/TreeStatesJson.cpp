// The states.json reader and writer as they were when both went through Qt's
// JSON tree: the reference the streaming ones are held to, record for record,
// message for message and byte for byte.
#include "tests/reference/TreeStatesJson.h"

#include "model/WireFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <cmath>
#include <limits>

namespace pellory::test::TreeStatesJson {

namespace {

// Carries a decoding failure from any depth up to decodeStates(), which turns it into its error
// text. The message already holds the full path of the bad value.
struct TreeDecodeError {
    QString message;
};

/**
 * Strict reading of one JSON object's members. Every accessor throws
 * TreeDecodeError on a missing required key, a value of the wrong type or a
 * value out of range; a member holding null counts as missing; members that
 * nobody asks for are ignored.
 */
class JsonFields {
public:
    /** Throws when `value` is not an object. `path` names the object in error messages. */
    JsonFields(const QJsonValue& value, QString path);

    /** The member, or nullopt when it is missing or null. */
    std::optional<QJsonValue> optional(const QString& key) const;
    QJsonValue required(const QString& key) const;

    QString string(const QString& key) const;
    bool boolean(const QString& key) const;
    double number(const QString& key) const;
    int integer(const QString& key) const;
    std::optional<int> optionalInteger(const QString& key) const;
    quint32 unsigned32(const QString& key) const;
    std::optional<quint32> optionalUnsigned32(const QString& key) const;
    QUuid uuid(const QString& key) const;
    std::optional<QUuid> optionalUuid(const QString& key) const;
    QDateTime timestamp(const QString& key) const;
    QJsonArray array(const QString& key) const;
    std::optional<QJsonArray> optionalArray(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;

    /** The path of a member, for nested readers and error messages. */
    QString pathOf(const QString& key) const;
    /** Throws a TreeDecodeError about the member `key`. */
    [[noreturn]] void fail(const QString& key, const QString& what) const;

    /** Converters shared with array elements; `path` names the value. */
    static QString toString(const QJsonValue& value, const QString& path);
    static double toNumber(const QJsonValue& value, const QString& path);
    static QStringList toStringList(const QJsonValue& value, const QString& path);

private:
    // Holds the members of the object being read; set only once the constructor has checked the
    // value's type.
    QJsonObject m_object;
    // Prefix for every error message of this object, such as "states[0].windows[2]".
    QString m_path;
};

} // namespace

namespace {

// The single place that throws, so all decoding errors read "path: what", for example
// "states[0].name: missing".
[[noreturn]] void failAt(const QString& path, const QString& what) {
    throw TreeDecodeError{path + QStringLiteral(": ") + what};
}

// Integers are JSON numbers with no fraction; 3.0 is accepted as 3, 3.5 is not.
double integral(const QJsonValue& value, const QString& path, double lowest, double highest) {
    // toNumber() has already rejected other types and non-finite values, so the comparisons below
    // work on a real number.
    const double number = JsonFields::toNumber(value, path);
    if (std::trunc(number) != number)
        failAt(path, QStringLiteral("expected an integer"));
    // Both bounds are inclusive. The fraction check comes first, so a number that is both
    // fractional and too large is reported as not an integer.
    if (number < lowest || number > highest)
        failAt(path, QStringLiteral("integer out of range"));
    return number;
}

// The range check must come before the cast, because converting an out-of-range double to int is
// undefined. 2147483647 passes and 2147483648 is refused; a double holds both limits exactly.
int toInt(const QJsonValue& value, const QString& path) {
    return static_cast<int>(
        integral(value, path, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Accepts 0 to 4294967295, so -1 fails as out of range instead of wrapping round to a large id.
quint32 toUnsigned32(const QJsonValue& value, const QString& path) {
    return static_cast<quint32>(integral(value, path, 0, std::numeric_limits<quint32>::max()));
}

// Two different messages are possible: a value that is not a string fails in toString(), and a
// string that does not parse fails here.
QUuid toUuid(const QJsonValue& value, const QString& path) {
    const std::optional<QUuid> uuid = WireFormat::parseUuid(JsonFields::toString(value, path));
    if (!uuid)
        failAt(path, QStringLiteral("expected a UUID"));
    return *uuid;
}

} // namespace

// The path is moved into m_path before the body runs, so the check must report through m_path; the
// parameter has been moved from by then.
JsonFields::JsonFields(const QJsonValue& value, QString path) : m_path(std::move(path)) {
    if (!value.isObject())
        failAt(m_path, QStringLiteral("expected an object"));
    m_object = value.toObject();
}

// Joins with a dot, so the member "x" of "states[0].windows[1].frame" becomes
// "states[0].windows[1].frame.x".
QString JsonFields::pathOf(const QString& key) const {
    return m_path + QLatin1Char('.') + key;
}

void JsonFields::fail(const QString& key, const QString& what) const {
    failAt(pathOf(key), what);
}

// Treats an absent key and an explicit null alike. The other accessors reach m_object through
// here, so this rule holds for required and optional members both.
std::optional<QJsonValue> JsonFields::optional(const QString& key) const {
    const auto found = m_object.constFind(key);
    if (found == m_object.constEnd() || found->isNull())
        return std::nullopt;
    return *found;
}

// fail() does not return, so the optional holds a value when it is dereferenced. A null member is
// reported as "missing" too.
QJsonValue JsonFields::required(const QString& key) const {
    std::optional<QJsonValue> value = optional(key);
    if (!value)
        fail(key, QStringLiteral("missing"));
    return *value;
}

// Checks the type before converting, because QJsonValue::toString() would quietly give a null
// string for a number or an object.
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

// One bad element fails the whole list, and its index goes into the path, as in
// "states[0].closedBundleIdentifiers[3]". A null element is an error here, since only object
// members treat null as missing.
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

// Missing or null gives nullopt, but a present value of the wrong type still throws. The other
// optional readers follow the same rule.
std::optional<QString> JsonFields::optionalString(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    return value ? std::optional<QString>(toString(*value, pathOf(key))) : std::nullopt;
}

// Only a JSON true or false passes; 0, 1 and "true" are refused. The check matters because
// toBool() would turn any other type into false.
bool JsonFields::boolean(const QString& key) const {
    const QJsonValue value = required(key);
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

// Goes through toInt(), so the value must be whole and fit an int.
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

// An out-of-range number throws and is not taken as absent: -1 is an error, while null is nullopt.
std::optional<quint32> JsonFields::optionalUnsigned32(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    return value ? std::optional<quint32>(toUnsigned32(*value, pathOf(key))) : std::nullopt;
}

QUuid JsonFields::uuid(const QString& key) const {
    return toUuid(required(key), pathOf(key));
}

// A malformed UUID is an error, not nullopt, so a damaged id is never mistaken for a missing one.
std::optional<QUuid> JsonFields::optionalUuid(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    return value ? std::optional<QUuid>(toUuid(*value, pathOf(key))) : std::nullopt;
}

// string() deals with a missing member or a wrong type first, so the message below is about text
// that does not parse as a date-time.
QDateTime JsonFields::timestamp(const QString& key) const {
    const std::optional<QDateTime> moment = WireFormat::parseTimestamp(string(key));
    if (!moment)
        fail(key, QStringLiteral("expected a date-time such as 2024-05-01T09:30:00Z"));
    return *moment;
}

// Only the container is checked here. The elements are checked by whichever decoder walks the
// array.
QJsonArray JsonFields::array(const QString& key) const {
    const QJsonValue value = required(key);
    if (!value.isArray())
        fail(key, QStringLiteral("expected an array"));
    return value.toArray();
}

// Absent and null give nullopt, while an empty array gives an empty QJsonArray, so a caller can
// tell the two apart.
std::optional<QJsonArray> JsonFields::optionalArray(const QString& key) const {
    const std::optional<QJsonValue> value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        fail(key, QStringLiteral("expected an array"));
    return value->toArray();
}


namespace {

// --- Writing -------------------------------------------------------------
// QJsonObject keeps its keys sorted, so the Indented document comes out in
// the key order the file format asks for without any extra work here.

// JSON has no form for NaN or infinity (Qt would write null, which then
// fails to read); zero keeps the file readable.
double finite(double value) {
    return std::isfinite(value) ? value : 0.0;
}

template <typename T>
void putOptional(QJsonObject& object, const QString& key, const std::optional<T>& value) {
    // An empty optional leaves the key out instead of writing null; the reader takes both as
    // missing. qint64 holds every quint32, so the display id 4294967295 is written as a positive
    // number.
    if (value)
        object.insert(key, static_cast<qint64>(*value));
}

QJsonObject encode(const RectCodable& rect) {
    return {{QStringLiteral("x"), finite(rect.x)},
            {QStringLiteral("y"), finite(rect.y)},
            {QStringLiteral("width"), finite(rect.width)},
            {QStringLiteral("height"), finite(rect.height)}};
}

// Writes only the "urls" form, even for a target that was read from the single "url" member.
QJsonObject encode(const LaunchTarget& target) {
    QJsonObject object{{QStringLiteral("id"), WireFormat::formatUuid(target.id)},
                       {QStringLiteral("bundleIdentifier"), target.bundleIdentifier},
                       {QStringLiteral("appName"), target.appName},
                       {QStringLiteral("urls"), QJsonArray::fromStringList(target.urls)}};
    // Inserting last does not put the key last, since the object sorts its keys.
    putOptional(object, QStringLiteral("preferredDisplayID"), target.preferredDisplayID);
    return object;
}

// The frame becomes a nested object, which decodeWindow() hands on to decodeRect().
QJsonObject encode(const WindowSnapshot& window) {
    QJsonObject object{{QStringLiteral("id"), WireFormat::formatUuid(window.id)},
                       {QStringLiteral("bundleIdentifier"), window.bundleIdentifier},
                       {QStringLiteral("appName"), window.appName},
                       {QStringLiteral("title"), window.title},
                       {QStringLiteral("frame"), encode(window.frame)},
                       {QStringLiteral("order"), window.order}};
    putOptional(object, QStringLiteral("displayID"), window.displayID);
    return object;
}

QJsonObject encode(const DisplayDescriptor& display) {
    // Widened to qint64 so that ids above 2147483647 keep their value and sign.
    return {{QStringLiteral("id"), static_cast<qint64>(display.id)},
            {QStringLiteral("name"), display.name},
            {QStringLiteral("width"), finite(display.width)},
            {QStringLiteral("height"), finite(display.height)},
            {QStringLiteral("originX"), finite(display.originX)},
            {QStringLiteral("originY"), finite(display.originY)},
            {QStringLiteral("isPrimary"), display.isPrimary},
            {QStringLiteral("scaleFactor"), finite(display.scaleFactor)}};
}

// The displays keep their order in the array; only the keys inside each object are sorted.
QJsonObject encode(const DisplaySignature& signature) {
    QJsonArray displays;
    for (const DisplayDescriptor& display : signature.displays)
        displays.append(encode(display));
    return {{QStringLiteral("summary"), signature.summary}, {QStringLiteral("displays"), displays}};
}

// Both enums are written by their raw values, the form decodeRule() looks up again when reading.
QJsonObject encode(const AutomationRule& rule) {
    return {{QStringLiteral("id"), WireFormat::formatUuid(rule.id)},
            {QStringLiteral("kind"), rawValue(rule.kind)},
            {QStringLiteral("isEnabled"), rule.isEnabled},
            {QStringLiteral("behavior"), rawValue(rule.behavior)}};
}

// Declared ahead of encodeAll() because ordinary name lookup in a template sees only the overloads
// declared before it. An encode() for a new record type has to be declared above the template as
// well.
QJsonObject encode(const WorkspaceState& state);

// Picks the encode() overload by record type and keeps the vector's order. An empty vector gives
// an empty array, so the key that holds it is still written.
template <typename Record> QJsonArray encodeAll(const std::vector<Record>& records) {
    QJsonArray array;
    for (const Record& record : records)
        array.append(encode(record));
    return array;
}

// Every member but shortcutNumber is written even when empty. That matters for launches and
// windows, which decodeState() requires.
QJsonObject encode(const WorkspaceState& state) {
    QJsonObject object{{QStringLiteral("id"), WireFormat::formatUuid(state.id)},
                       {QStringLiteral("name"), state.name},
                       {QStringLiteral("icon"), state.icon},
                       {QStringLiteral("accentHex"), state.accentHex},
                       {QStringLiteral("createdAt"), WireFormat::formatTimestamp(state.createdAt)},
                       {QStringLiteral("updatedAt"), WireFormat::formatTimestamp(state.updatedAt)},
                       {QStringLiteral("launches"), encodeAll(state.launches)},
                       {QStringLiteral("closedBundleIdentifiers"),
                        QJsonArray::fromStringList(state.closedBundleIdentifiers)},
                       {QStringLiteral("windows"), encodeAll(state.windows)},
                       {QStringLiteral("displaySignature"), encode(state.displaySignature)},
                       {QStringLiteral("notes"), state.notes},
                       {QStringLiteral("automationRules"), encodeAll(state.automationRules)}};
    putOptional(object, QStringLiteral("shortcutNumber"), state.shortcutNumber);
    return object;
}

// --- Reading -------------------------------------------------------------

QString indexed(const QString& path, qsizetype index) {
    // Indices count from 0, so the third workspace is "states[2]".
    return path + QStringLiteral("[%1]").arg(index);
}

// Decodes in array order and stops at the first element that throws, so a caller gets all the
// records or none. Each element receives its own indexed path, and nesting builds up paths such as
// "states[2].windows[0].frame.x".
template <typename Record, typename Decode>
std::vector<Record> decodeAll(const QJsonArray& array, const QString& path, Decode decodeOne) {
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i)
        records.push_back(decodeOne(array.at(i), indexed(path, i)));
    return records;
}

RectCodable decodeRect(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    // A braced list is evaluated from left to right, so with several bad members the first in the
    // order x, y, width, height is the one reported. Negative sizes are accepted.
    return {fields.number(QStringLiteral("x")), fields.number(QStringLiteral("y")),
            fields.number(QStringLiteral("width")), fields.number(QStringLiteral("height"))};
}

// A null "urls" counts as absent and falls through to "url". A "urls" of the wrong type throws
// even when a usable "url" stands beside it.
QStringList decodeUrls(const JsonFields& fields) {
    // "urls" wins whenever present, even empty; older files held one "url" instead.
    if (std::optional<QJsonValue> urls = fields.optional(QStringLiteral("urls")))
        return JsonFields::toStringList(*urls, fields.pathOf(QStringLiteral("urls")));
    // An empty "url" means no link and gives an empty list, not a list holding one empty string.
    const std::optional<QString> legacy = fields.optionalString(QStringLiteral("url"));
    if (legacy && !legacy->isEmpty())
        return {*legacy};
    return {};
}

// The members are read in a fixed order, which decides the message when several are bad. A
// reordering here changes which error is reported.
LaunchTarget decodeLaunchTarget(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    LaunchTarget target;
    // Entries written before targets had an identity get a fresh one on each read.
    target.id = fields.optionalUuid(QStringLiteral("id")).value_or(QUuid::createUuid());
    target.bundleIdentifier = fields.string(QStringLiteral("bundleIdentifier"));
    target.appName = fields.string(QStringLiteral("appName"));
    target.urls = decodeUrls(fields);
    target.preferredDisplayID = fields.optionalUnsigned32(QStringLiteral("preferredDisplayID"));
    return target;
}

// Unlike a launch target, a window must have an id. Only displayID may be missing.
WindowSnapshot decodeWindow(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    WindowSnapshot window;
    window.id = fields.uuid(QStringLiteral("id"));
    window.bundleIdentifier = fields.string(QStringLiteral("bundleIdentifier"));
    window.appName = fields.string(QStringLiteral("appName"));
    window.title = fields.string(QStringLiteral("title"));
    // required() turns a missing frame into "frame: missing"; decodeRect() then reports a value
    // that is not an object, under the same path.
    window.frame =
        decodeRect(fields.required(QStringLiteral("frame")), fields.pathOf(QStringLiteral("frame")));
    window.displayID = fields.optionalUnsigned32(QStringLiteral("displayID"));
    window.order = fields.integer(QStringLiteral("order"));
    return window;
}

DisplayDescriptor decodeDisplay(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    DisplayDescriptor display;
    display.id = fields.unsigned32(QStringLiteral("id"));
    display.name = fields.string(QStringLiteral("name"));
    display.width = fields.number(QStringLiteral("width"));
    display.height = fields.number(QStringLiteral("height"));
    display.originX = fields.number(QStringLiteral("originX"));
    display.originY = fields.number(QStringLiteral("originY"));
    display.isPrimary = fields.boolean(QStringLiteral("isPrimary"));
    // Without a scale factor the display counts as unscaled, 1.0. A present value is taken as it
    // is, with no check that it is positive.
    display.scaleFactor = fields.optionalNumber(QStringLiteral("scaleFactor")).value_or(1.0);
    return display;
}

// "displays" must be present but may be empty. Errors inside it read like
// "states[0].displaySignature.displays[1].name: missing".
DisplaySignature decodeSignature(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    DisplaySignature signature;
    signature.summary = fields.string(QStringLiteral("summary"));
    signature.displays = decodeAll<DisplayDescriptor>(
        fields.array(QStringLiteral("displays")), fields.pathOf(QStringLiteral("displays")), decodeDisplay);
    return signature;
}

// An unknown raw value rejects the rule, and with it the whole document, instead of falling back
// to some default. fail() does not return, so both optionals hold a value when dereferenced.
AutomationRule decodeRule(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    AutomationRule rule;
    rule.id = fields.uuid(QStringLiteral("id"));
    const std::optional<AutomationTriggerKind> kind =
        automationTriggerKindFromRaw(fields.string(QStringLiteral("kind")));
    if (!kind)
        fields.fail(QStringLiteral("kind"), QStringLiteral("unknown trigger kind"));
    rule.kind = *kind;
    rule.isEnabled = fields.boolean(QStringLiteral("isEnabled"));
    const std::optional<RestoreBehavior> behavior =
        restoreBehaviorFromRaw(fields.string(QStringLiteral("behavior")));
    if (!behavior)
        fields.fail(QStringLiteral("behavior"), QStringLiteral("unknown restore behavior"));
    rule.behavior = *behavior;
    return rule;
}

// Required members are id, name, icon, accentHex, both timestamps, launches, windows and
// displaySignature. The other four may be missing or null, and then leave an empty value or the
// record's default. As elsewhere, the order of the reads decides which error comes first.
WorkspaceState decodeState(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    WorkspaceState state;
    state.id = fields.uuid(QStringLiteral("id"));
    state.name = fields.string(QStringLiteral("name"));
    state.icon = fields.string(QStringLiteral("icon"));
    state.accentHex = fields.string(QStringLiteral("accentHex"));
    state.createdAt = fields.timestamp(QStringLiteral("createdAt"));
    state.updatedAt = fields.timestamp(QStringLiteral("updatedAt"));
    state.launches = decodeAll<LaunchTarget>(fields.array(QStringLiteral("launches")),
                                             fields.pathOf(QStringLiteral("launches")), decodeLaunchTarget);
    // Missing leaves the default list in place, while a present value must be an array of strings.
    if (std::optional<QJsonValue> closed = fields.optional(QStringLiteral("closedBundleIdentifiers")))
        state.closedBundleIdentifiers =
            JsonFields::toStringList(*closed, fields.pathOf(QStringLiteral("closedBundleIdentifiers")));
    state.windows = decodeAll<WindowSnapshot>(fields.array(QStringLiteral("windows")),
                                              fields.pathOf(QStringLiteral("windows")), decodeWindow);
    state.displaySignature = decodeSignature(fields.required(QStringLiteral("displaySignature")),
                                             fields.pathOf(QStringLiteral("displaySignature")));
    // Missing notes become an empty string, so a state read without them is written back with the
    // key present.
    state.notes = fields.optionalString(QStringLiteral("notes")).value_or(QString());
    state.shortcutNumber = fields.optionalInteger(QStringLiteral("shortcutNumber"));
    // The decoder runs only when the member is there; an empty array simply yields no rules.
    if (std::optional<QJsonArray> rules = fields.optionalArray(QStringLiteral("automationRules")))
        state.automationRules =
            decodeAll<AutomationRule>(*rules, fields.pathOf(QStringLiteral("automationRules")), decodeRule);
    return state;
}

// Checks JSON syntax only, so a top-level object passes here and is turned down by decodeStates().
// `error` may be null, and is written only on failure.
std::optional<QJsonDocument> parse(const QByteArray& bytes, QString* error) {
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("not JSON (%1 at offset %2)")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    return document;
}

} // namespace

// The top level is a bare array with no wrapper object, which is the shape decodeStates() insists
// on. No states give an empty array, which reads back as an empty vector.
QByteArray encodeStates(const std::vector<WorkspaceState>& states) {
    return QJsonDocument(encodeAll(states)).toJson(QJsonDocument::Indented);
}

// Fails in three stages: bad syntax, a top level that is not an array, then a bad record. Each
// gives nullopt and fills `error` when the caller passed one. An empty array is a success with no
// records, so test the optional and not the size.
std::optional<std::vector<WorkspaceState>> decodeStates(const QByteArray& bytes, QString* error) {
    const std::optional<QJsonDocument> document = parse(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->isArray()) {
        if (error)
            *error = QStringLiteral("expected an array of workspaces");
        return std::nullopt;
    }
    try {
        // "states" is the root of every path in the messages. A throw discards the records decoded
        // so far, so no partial list gets out.
        return decodeAll<WorkspaceState>(document->array(), QStringLiteral("states"), decodeState);
    } catch (const TreeDecodeError& failure) {
        // Only TreeDecodeError is turned into a message; any other exception passes on to the
        // caller.
        if (error)
            *error = failure.message;
        return std::nullopt;
    }
}

} // namespace pellory::test::TreeStatesJson
