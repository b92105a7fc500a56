/*
 * Writes workspaces and settings as JSON and reads them back. Workspaces are written by one write
 * overload per record, nested through writeAll. For reading, nlohmann/json's events go through
 * StatesEvents straight into a StatesDecoder; if that parse is refused, Qt parses the bytes again
 * and replay sends the resulting tree to a fresh decoder as the same kind of events. Both routes
 * thus share one set of field checks. Settings are small and go through Qt's document classes
 * alone.
 */
#include "model/WorkspaceJson.h"

#include "model/IndentedJsonWriter.h"
#include "model/StatesDecoder.h"
#include "model/WireFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <nlohmann/json.hpp>

namespace pellory::WorkspaceJson {

namespace {

using L = QLatin1StringView;

// --- Writing -------------------------------------------------------------
// The members of each record in sorted key order, as QJsonObject would keep them.

// JSON has no form for NaN or infinity (Qt would write null, which then
// fails to read); zero keeps the file readable.
double finite(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// The characters have no terminator, so the view is given its length, 36, explicitly.
void putUuid(IndentedJsonWriter& out, const QUuid& uuid) {
    const std::array<char, 36> text = WireFormat::uuidCharacters(uuid);
    out.value(QLatin1StringView(text.data(), qsizetype(text.size())));
}

// An unset value leaves out the key as well, instead of writing null.
void putOptional(IndentedJsonWriter& out, QLatin1StringView key, const std::optional<quint32>& value) {
    if (value) {
        out.key(key);
        out.integer(*value);
    }
}

// The order of the calls is the order in the file, so a new member must be placed by its key. To
// be read back it also needs an entry in the decoder's enum, key table and shape table for the
// record.
void write(IndentedJsonWriter& out, const RectCodable& rect) {
    out.beginObject();
    out.key(L("height"));
    out.value(finite(rect.height));
    out.key(L("width"));
    out.value(finite(rect.width));
    out.key(L("x"));
    out.value(finite(rect.x));
    out.key(L("y"));
    out.value(finite(rect.y));
    out.endObject();
}

// "urls" is written even when empty, and the older "url" never is. An entry read from "url" is
// therefore stored in the newer form, together with the id it was given on reading.
void write(IndentedJsonWriter& out, const LaunchTarget& target) {
    out.beginObject();
    out.key(L("appName"));
    out.value(target.appName);
    out.key(L("bundleIdentifier"));
    out.value(target.bundleIdentifier);
    out.key(L("id"));
    putUuid(out, target.id);
    putOptional(out, L("preferredDisplayID"), target.preferredDisplayID);
    out.key(L("urls"));
    out.values(target.urls);
    out.endObject();
}

void write(IndentedJsonWriter& out, const WindowSnapshot& window) {
    out.beginObject();
    out.key(L("appName"));
    out.value(window.appName);
    out.key(L("bundleIdentifier"));
    out.value(window.bundleIdentifier);
    putOptional(out, L("displayID"), window.displayID);
    out.key(L("frame"));
    write(out, window.frame);
    out.key(L("id"));
    putUuid(out, window.id);
    out.key(L("order"));
    out.integer(window.order);
    out.key(L("title"));
    out.value(window.title);
    out.endObject();
}

void write(IndentedJsonWriter& out, const DisplayDescriptor& display) {
    out.beginObject();
    out.key(L("height"));
    out.value(finite(display.height));
    out.key(L("id"));
    out.integer(display.id);
    out.key(L("isPrimary"));
    out.value(display.isPrimary);
    out.key(L("name"));
    out.value(display.name);
    out.key(L("originX"));
    out.value(finite(display.originX));
    out.key(L("originY"));
    out.value(finite(display.originY));
    out.key(L("scaleFactor"));
    out.value(finite(display.scaleFactor));
    out.key(L("width"));
    out.value(finite(display.width));
    out.endObject();
}

// The raw texts written for behavior and kind are what the decoder looks up, and a text it does
// not know makes it refuse the document.
void write(IndentedJsonWriter& out, const AutomationRule& rule) {
    out.beginObject();
    out.key(L("behavior"));
    out.value(rawValue(rule.behavior));
    out.key(L("id"));
    putUuid(out, rule.id);
    out.key(L("isEnabled"));
    out.value(rule.isEnabled);
    out.key(L("kind"));
    out.value(rawValue(rule.kind));
    out.endObject();
}

// Declared ahead of writeAll because a template finds these overloads by ordinary lookup at its
// definition. Argument-dependent lookup searches the records' namespace, pellory, and would not
// see into this unnamed one.
void write(IndentedJsonWriter& out, const WorkspaceState& state);

template <typename Record> void writeAll(IndentedJsonWriter& out, const std::vector<Record>& records) {
    out.beginArray();
    for (const Record& record : records)
        write(out, record);
    out.endArray();
}

void write(IndentedJsonWriter& out, const DisplaySignature& signature) {
    out.beginObject();
    out.key(L("displays"));
    writeAll(out, signature.displays);
    out.key(L("summary"));
    out.value(signature.summary);
    out.endObject();
}

// Times lose their fraction of a second: 09:30:00.750 is written as 09:30:00Z, so a state read
// back can differ from the one written. An invalid time is written as 1970-01-01T00:00:00Z.
void write(IndentedJsonWriter& out, const WorkspaceState& state) {
    out.beginObject();
    out.key(L("accentHex"));
    out.value(state.accentHex);
    out.key(L("automationRules"));
    writeAll(out, state.automationRules);
    out.key(L("closedBundleIdentifiers"));
    out.values(state.closedBundleIdentifiers);
    out.key(L("createdAt"));
    out.value(WireFormat::formatTimestamp(state.createdAt));
    out.key(L("displaySignature"));
    write(out, state.displaySignature);
    out.key(L("icon"));
    out.value(state.icon);
    out.key(L("id"));
    putUuid(out, state.id);
    out.key(L("launches"));
    writeAll(out, state.launches);
    out.key(L("name"));
    out.value(state.name);
    out.key(L("notes"));
    out.value(state.notes);
    if (state.shortcutNumber) {
        out.key(L("shortcutNumber"));
        out.integer(*state.shortcutNumber);
    }
    out.key(L("updatedAt"));
    out.value(WireFormat::formatTimestamp(state.updatedAt));
    out.key(L("windows"));
    writeAll(out, state.windows);
    out.endObject();
}

// --- Reading -------------------------------------------------------------

// Qt's reader refuses documents nested deeper than this.
constexpr int deepestNesting = 1024;

/**
 * Feeds nlohmann/json's parse events to the decoder. Returns false (and the
 * document goes to Qt's reader) for anything that reader might judge
 * differently: a syntax nlohmann refuses, a bare value at the top, deeper
 * nesting than Qt allows, or a number too small for a double, which Qt
 * refuses where the C library reads zero.
 */
class StatesEvents {
public:
    using Json = nlohmann::json;

    explicit StatesEvents(StatesDecoder& decoder) : m_decoder(decoder) {}

    // Outside any container inside() is false, which stops the parse and leaves a bare top-level
    // value to Qt. The comma operator turns the decoder's void call into the true that lets
    // parsing go on.
    bool null() { return inside() && (m_decoder.null(), true); }
    bool boolean(bool value) { return inside() && (m_decoder.boolean(value), true); }
    // Integers become doubles, as they do in replay, so beyond 2^53 neighbours merge:
    // 9007199254740993 arrives as 9007199254740992.
    bool number_integer(Json::number_integer_t value) { return number(static_cast<double>(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return number(static_cast<double>(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        // Finds a zero that was not written as zero, by a nonzero digit ahead of the exponent. In
        // "1e-400" the 1 at 0 precedes the e at 1, so it is refused; in "0.0e5" the 5 at 4 follows
        // the e at 3, so it passes. In "0.0" both searches find nothing and compare equal, so it
        // passes too.
        if (value == 0 && text.find_first_of("123456789") < text.find_first_of("eE"))
            return false;
        return number(value);
    }
    bool string(Json::string_t& text) {
        return inside() && (m_decoder.string(QString::fromUtf8(text.data(), qsizetype(text.size()))), true);
    }
    // JSON text has no binary values; the parser's event interface merely requires the method.
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return deeper() && (m_decoder.startObject(), true); }
    bool key(Json::string_t& name) { return m_decoder.key(name), true; }
    bool end_object() { return --m_depth, m_decoder.endObject(), true; }
    bool start_array(std::size_t) { return deeper() && (m_decoder.startArray(), true); }
    bool end_array() { return --m_depth, m_decoder.endArray(), true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool inside() const { return m_depth > 0; }
    // Counts the container being opened, so the 1024th level is accepted and the 1025th stops the
    // parse. The end events take the count back down.
    bool deeper() { return ++m_depth <= deepestNesting; }
    bool number(double value) { return inside() && (m_decoder.number(value), true); }

    StatesDecoder& m_decoder;
    int m_depth = 0;
};

/** The events of a document Qt's reader has read, for the documents nlohmann/json reads otherwise. */
void replay(const QJsonValue& value, StatesDecoder& decoder) {
    switch (value.type()) {
    case QJsonValue::Array:
        decoder.startArray();
        for (const QJsonValue& element : value.toArray())
            replay(element, decoder);
        decoder.endArray();
        return;
    case QJsonValue::Object: {
        decoder.startObject();
        const QJsonObject object = value.toObject();
        // Qt's object holds one value per key and goes through them in its own key order, not the
        // document's. The decoder checks a record only when it is complete, so the order does not
        // change which fault is reported.
        for (auto member = object.begin(); member != object.end(); ++member) {
            // Must outlive the key call, which gets only a view of these bytes.
            const QByteArray name = member.key().toUtf8();
            decoder.key(std::string_view(name.constData(), std::size_t(name.size())));
            replay(member.value(), decoder);
        }
        decoder.endObject();
        return;
    }
    case QJsonValue::String:
        decoder.string(value.toString());
        return;
    case QJsonValue::Double:
        decoder.number(value.toDouble());
        return;
    case QJsonValue::Bool:
        decoder.boolean(value.toBool());
        return;
    default:
        decoder.null();
        return;
    }
}

// error may be null, as decodeSettings passes it, and is left untouched on success.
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
    IndentedJsonWriter out;
    // About what a workspace and a window take written, so that the text is seldom moved as it grows.
    std::size_t windows = 0;
    for (const WorkspaceState& state : states)
        windows += state.windows.size();
    // Two workspaces with 10 windows between them reserve 5000 + 4500 = 9500. A wrong guess
    // affects only how often the text moves, not what is written.
    out.reserve(qsizetype(states.size() * 2500 + windows * 450));
    writeAll(out, states);
    return out.take();
}

std::optional<std::vector<WorkspaceState>> decodeStates(const QByteArray& bytes, QString* error) {
    // nlohmann/json takes a NUL byte for the end of the text, where Qt's reader
    // sees garbage; no document with one is JSON, so Qt's reader says why.
    if (!bytes.contains('\0')) {
        StatesDecoder decoder;
        StatesEvents events(decoder);
        // True means that the syntax was accepted, not that the records are good: a fault found by
        // the decoder is returned from here without a second parse by Qt.
        if (nlohmann::json::sax_parse(bytes.constBegin(), bytes.constEnd(), &events))
            return decoder.result(error);
    }
    // Qt's reader has the last word on what is JSON, and names the fault as it always has.
    const std::optional<QJsonDocument> document = parse(bytes, error);
    if (!document)
        return std::nullopt;
    // A new decoder is needed, since the first may have stopped halfway through the document with
    // containers still open.
    StatesDecoder decoder;
    // A root object is replayed too, so that the decoder refuses it with the same message as on
    // the direct route.
    replay(document->isArray() ? QJsonValue(document->array()) : QJsonValue(document->object()), decoder);
    return decoder.result(error);
}

QByteArray encodeSettings(const AppSettings& settings) {
    const QJsonObject object{{QStringLiteral("automationEnabled"), settings.automationEnabled}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Gives no reason for a failure: bad syntax, a root that is no object and a missing or unsuitable
// member all end in nullopt. Other members are ignored.
std::optional<AppSettings> decodeSettings(const QByteArray& bytes) {
    const std::optional<QJsonDocument> document = parse(bytes, nullptr);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonValue enabled = document->object().value(QStringLiteral("automationEnabled"));
    // A missing member gives an undefined value, which fails this test too. Nothing is converted,
    // so 1 or "true" is refused.
    if (!enabled.isBool())
        return std::nullopt;
    return AppSettings{enabled.toBool()};
}

} // namespace pellory::WorkspaceJson
