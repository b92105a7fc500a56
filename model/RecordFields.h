#pragma once

#include "model/AutomationRule.h"
#include "model/DisplaySignature.h"
#include "model/LaunchTarget.h"
#include "model/RectCodable.h"
#include "model/WindowSnapshot.h"
#include "model/WorkspaceState.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace pellory {

/** Why a JSON document could not be read; `message` names the offending value's path. */
struct JsonDecodeError {
    QString message;
};

/** What a member holding an object or an array was read into, or the first fault found in it. */
using DecodedContainer =
    std::variant<std::monostate, JsonDecodeError, RectCodable, DisplaySignature, QStringList,
                 std::vector<LaunchTarget>, std::vector<WindowSnapshot>, std::vector<DisplayDescriptor>,
                 std::vector<AutomationRule>, std::vector<WorkspaceState>>;

/** One member of a JSON object as the reader met it, before any check. */
struct JsonMember {
    enum class Kind : quint8 { missing, null, string, number, boolean, object, array };
    Kind kind = Kind::missing;
    QString text;
    double number = 0;
    bool flag = false;
    DecodedContainer container;
};

/**
 * Strict reading of one object's members, in the order the caller asks for
 * them: the first member that is missing, of the wrong type or out of range
 * throws JsonDecodeError, so the message names the same member whatever order
 * the members had in the file. A member holding null counts as missing;
 * members nobody asks for are ignored. Member i is named keys[i].
 */
class RecordFields {
public:
    /** `path` names the object in error messages; it is only called for one. */
    RecordFields(std::span<JsonMember> members, std::span<const QLatin1StringView> keys,
                 std::function<QString()> path)
        : m_members(members), m_keys(keys), m_path(std::move(path)) {}

    bool has(int key) const;
    QString string(int key) const;
    std::optional<QString> optionalString(int key) const;
    bool boolean(int key) const;
    double number(int key) const;
    std::optional<double> optionalNumber(int key) const;
    int integer(int key) const;
    std::optional<int> optionalInteger(int key) const;
    quint32 unsigned32(int key) const;
    std::optional<quint32> optionalUnsigned32(int key) const;
    QUuid uuid(int key) const;
    std::optional<QUuid> optionalUuid(int key) const;
    QDateTime timestamp(int key) const;
    /** What an object member was read into (taken out of it); throws its first fault. */
    template <typename T> T object(int key) const { return decoded<T>(key, JsonMember::Kind::object); }
    /** What an array member was read into (taken out of it); throws its first fault. */
    template <typename T> T array(int key) const { return decoded<T>(key, JsonMember::Kind::array); }
    template <typename T> std::optional<T> optionalArray(int key) const {
        return has(key) ? std::optional<T>(array<T>(key)) : std::nullopt;
    }

    [[noreturn]] void fail(int key, const QString& what) const;

private:
    const JsonMember& required(int key) const;
    double integral(int key, double lowest, double highest) const;
    template <typename T> T decoded(int key, JsonMember::Kind kind) const {
        JsonMember& member = m_members[static_cast<std::size_t>(key)];
        required(key);
        if (member.kind != kind)
            fail(key, kind == JsonMember::Kind::object ? QStringLiteral("expected an object")
                                                       : QStringLiteral("expected an array"));
        if (const auto* fault = std::get_if<JsonDecodeError>(&member.container))
            throw *fault;
        return std::move(std::get<T>(member.container));
    }

    std::span<JsonMember> m_members;
    std::span<const QLatin1StringView> m_keys;
    std::function<QString()> m_path;
};

} // namespace pellory
