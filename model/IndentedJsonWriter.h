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
    void reserve(qsizetype bytes);

    /** The document, complete once the outermost container has ended; the writer is empty after. */
    QByteArray take();

private:
    void beforeValue();
    void begin(char bracket);
    void end(char bracket);
    void indent(qsizetype level);
    void escaped(const QString& text);
    void escaped(QLatin1StringView text);
    void escapedCharacter(char16_t character);
    void grow(qsizetype needed);
    void put(char c) {
        if (m_end == m_cursor)
            grow(1);
        *m_cursor++ = c;
    }
    void put(const char* text, qsizetype size);
    void put(const char* text) { put(text, qsizetype(std::char_traits<char>::length(text))); }

    // Written through a cursor into the array's own storage: QByteArray's append
    // is a call per character, and a std::string would be copied at the end.
    QByteArray m_out;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    /** Per open container: whether it holds a value yet. */
    std::vector<bool> m_open;
    bool m_afterKey = false;
};

} // namespace pellory
