#include "model/WorkspaceJson.h"

#include "model/JsonFields.h"
#include "model/WireFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace pellory::WorkspaceJson {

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
    if (value)
        object.insert(key, static_cast<qint64>(*value));
}

QJsonObject encode(const RectCodable& rect) {
    return {{QStringLiteral("x"), finite(rect.x)},
            {QStringLiteral("y"), finite(rect.y)},
            {QStringLiteral("width"), finite(rect.width)},
            {QStringLiteral("height"), finite(rect.height)}};
}

QJsonObject encode(const LaunchTarget& target) {
    QJsonObject object{{QStringLiteral("id"), WireFormat::formatUuid(target.id)},
                       {QStringLiteral("bundleIdentifier"), target.bundleIdentifier},
                       {QStringLiteral("appName"), target.appName},
                       {QStringLiteral("urls"), QJsonArray::fromStringList(target.urls)}};
    putOptional(object, QStringLiteral("preferredDisplayID"), target.preferredDisplayID);
    return object;
}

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
    return {{QStringLiteral("id"), static_cast<qint64>(display.id)},
            {QStringLiteral("name"), display.name},
            {QStringLiteral("width"), finite(display.width)},
            {QStringLiteral("height"), finite(display.height)},
            {QStringLiteral("originX"), finite(display.originX)},
            {QStringLiteral("originY"), finite(display.originY)},
            {QStringLiteral("isPrimary"), display.isPrimary},
            {QStringLiteral("scaleFactor"), finite(display.scaleFactor)}};
}

QJsonObject encode(const DisplaySignature& signature) {
    QJsonArray displays;
    for (const DisplayDescriptor& display : signature.displays)
        displays.append(encode(display));
    return {{QStringLiteral("summary"), signature.summary}, {QStringLiteral("displays"), displays}};
}

QJsonObject encode(const AutomationRule& rule) {
    return {{QStringLiteral("id"), WireFormat::formatUuid(rule.id)},
            {QStringLiteral("kind"), rawValue(rule.kind)},
            {QStringLiteral("isEnabled"), rule.isEnabled},
            {QStringLiteral("behavior"), rawValue(rule.behavior)}};
}

QJsonObject encode(const WorkspaceState& state);

template <typename Record> QJsonArray encodeAll(const std::vector<Record>& records) {
    QJsonArray array;
    for (const Record& record : records)
        array.append(encode(record));
    return array;
}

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
    return path + QStringLiteral("[%1]").arg(index);
}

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
    return {fields.number(QStringLiteral("x")), fields.number(QStringLiteral("y")),
            fields.number(QStringLiteral("width")), fields.number(QStringLiteral("height"))};
}

QStringList decodeUrls(const JsonFields& fields) {
    // "urls" wins whenever present, even empty; older files held one "url" instead.
    if (std::optional<QJsonValue> urls = fields.optional(QStringLiteral("urls")))
        return JsonFields::toStringList(*urls, fields.pathOf(QStringLiteral("urls")));
    const std::optional<QString> legacy = fields.optionalString(QStringLiteral("url"));
    if (legacy && !legacy->isEmpty())
        return {*legacy};
    return {};
}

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

WindowSnapshot decodeWindow(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    WindowSnapshot window;
    window.id = fields.uuid(QStringLiteral("id"));
    window.bundleIdentifier = fields.string(QStringLiteral("bundleIdentifier"));
    window.appName = fields.string(QStringLiteral("appName"));
    window.title = fields.string(QStringLiteral("title"));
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
    display.scaleFactor = fields.optionalNumber(QStringLiteral("scaleFactor")).value_or(1.0);
    return display;
}

DisplaySignature decodeSignature(const QJsonValue& value, const QString& path) {
    const JsonFields fields(value, path);
    DisplaySignature signature;
    signature.summary = fields.string(QStringLiteral("summary"));
    signature.displays = decodeAll<DisplayDescriptor>(
        fields.array(QStringLiteral("displays")), fields.pathOf(QStringLiteral("displays")), decodeDisplay);
    return signature;
}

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
    if (std::optional<QJsonValue> closed = fields.optional(QStringLiteral("closedBundleIdentifiers")))
        state.closedBundleIdentifiers =
            JsonFields::toStringList(*closed, fields.pathOf(QStringLiteral("closedBundleIdentifiers")));
    state.windows = decodeAll<WindowSnapshot>(fields.array(QStringLiteral("windows")),
                                              fields.pathOf(QStringLiteral("windows")), decodeWindow);
    state.displaySignature = decodeSignature(fields.required(QStringLiteral("displaySignature")),
                                             fields.pathOf(QStringLiteral("displaySignature")));
    state.notes = fields.optionalString(QStringLiteral("notes")).value_or(QString());
    state.shortcutNumber = fields.optionalInteger(QStringLiteral("shortcutNumber"));
    if (std::optional<QJsonArray> rules = fields.optionalArray(QStringLiteral("automationRules")))
        state.automationRules =
            decodeAll<AutomationRule>(*rules, fields.pathOf(QStringLiteral("automationRules")), decodeRule);
    return state;
}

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

QByteArray encodeStates(const std::vector<WorkspaceState>& states) {
    return QJsonDocument(encodeAll(states)).toJson(QJsonDocument::Indented);
}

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
        return decodeAll<WorkspaceState>(document->array(), QStringLiteral("states"), decodeState);
    } catch (const JsonDecodeError& failure) {
        if (error)
            *error = failure.message;
        return std::nullopt;
    }
}

QByteArray encodeSettings(const AppSettings& settings) {
    const QJsonObject object{{QStringLiteral("automationEnabled"), settings.automationEnabled}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<AppSettings> decodeSettings(const QByteArray& bytes) {
    const std::optional<QJsonDocument> document = parse(bytes, nullptr);
    if (!document || !document->isObject())
        return std::nullopt;
    try {
        const JsonFields fields(document->object(), QStringLiteral("settings"));
        return AppSettings{fields.boolean(QStringLiteral("automationEnabled"))};
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

} // namespace pellory::WorkspaceJson
