#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace pellory {

/** Why a JSON document could not be read; `message` names the offending value's path. */
struct JsonDecodeError {
    QString message;
};

/**
 * Strict reading of one JSON object's members. Every accessor throws
 * JsonDecodeError on a missing required key, a value of the wrong type or a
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
    /** Throws a JsonDecodeError about the member `key`. */
    [[noreturn]] void fail(const QString& key, const QString& what) const;

    /** Converters shared with array elements; `path` names the value. */
    static QString toString(const QJsonValue& value, const QString& path);
    static double toNumber(const QJsonValue& value, const QString& path);
    static QStringList toStringList(const QJsonValue& value, const QString& path);

private:
    QJsonObject m_object;
    QString m_path;
};

} // namespace pellory
