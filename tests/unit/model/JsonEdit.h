#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <optional>

namespace pellory::test {

/**
 * Edits a nested JSON value by a slash-separated path ("launches/0/url"):
 * sets the last component to `value`, or removes it when `value` is nullopt.
 */
inline QJsonValue editJson(const QJsonValue& root, QStringList path, const std::optional<QJsonValue>& value) {
    const QString head = path.takeFirst();
    if (root.isArray()) {
        QJsonArray array = root.toArray();
        const int index = head.toInt();
        if (path.isEmpty()) {
            if (value)
                array[index] = *value;
            else
                array.removeAt(index);
        } else {
            array[index] = editJson(array.at(index), path, value);
        }
        return array;
    }
    QJsonObject object = root.toObject();
    if (path.isEmpty()) {
        if (value)
            object.insert(head, *value);
        else
            object.remove(head);
    } else {
        object.insert(head, editJson(object.value(head), path, value));
    }
    return object;
}

inline QJsonValue editJson(const QJsonValue& root, const QString& path,
                           const std::optional<QJsonValue>& value) {
    return editJson(root, path.split(QLatin1Char('/')), value);
}

} // namespace pellory::test
