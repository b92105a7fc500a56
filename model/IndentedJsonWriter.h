#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace pellory {

/**
 * Writes JSON as it goes, byte for byte as QJsonDocument::toJson(Indented)
 * would write the same values: four spaces per level, an empty container
 * still split over two lines, strings escaped and numbers formatted as Qt
 * does, a newline at the end. Writing a large list this way needs no tree of
 * JSON values in memory. Members are written in the order they are given: a
 * caller that wants the sorted keys of a QJsonObject gives them sorted.
 */
class IndentedJsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /** The key of the next value; inside an object only. */
    void key(QLatin1StringView name);

    void value(const QString& text);
    /** Text the caller holds as Latin-1, such as a formatted UUID. */
    void value(QLatin1StringView text);
    /** A JSON number with a fraction where it has one (Qt's shortest form: 0.1, 1e+20). */
    void value(double number);
    /** A JSON number written as an integer. */
    void integer(qint64 number);
    void value(bool flag);
    void values(const QStringList& texts);

    /** Room for `bytes` of text before it has to grow. */
    void reserve(std::size_t bytes) { m_out.reserve(bytes); }

    /** The document; complete once the outermost container has ended. */
    QByteArray bytes() const { return QByteArray(m_out.data(), qsizetype(m_out.size())); }

private:
    void beforeValue();
    void begin(char bracket);
    void end(char bracket);
    void indent(qsizetype level);
    void escaped(const QString& text);
    void escaped(QLatin1StringView text);
    void escapedCharacter(char16_t character);

    std::string m_out; // appending a character is inline here, unlike QByteArray's
    /** Per open container: whether it holds a value yet. */
    std::vector<bool> m_open;
    bool m_afterKey = false;
};

} // namespace pellory
