#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <vector>

namespace pellory {

/**
 * A pull reader over JSON text that builds nothing: each call to next()
 * checks the syntax of one token and says what it was. Strings and keys come
 * back as views of the text, still escaped, so a walk that keeps only a few
 * values costs one pass over the text and memory for its nesting alone.
 */
class JsonReader {
public:
    enum class Token {
        beginObject,
        endObject,
        beginArray,
        endArray,
        key,     ///< an object member's name; its value comes next
        string,  ///< a string value
        number,  ///< a number value
        literal, ///< true, false or null
        end,     ///< the document is complete and nothing but white space follows
        error,   ///< a syntax error or a nesting deeper than allowed; every later call answers error too
    };

    /** `text` must outlive the reader and every view it hands out. */
    JsonReader(QByteArrayView text, int maximumDepth);

    Token next();
    /**
     * Skips the value whose first token next() just returned (a string, a
     * number, a literal or a whole container), checking its syntax; false on
     * an error.
     */
    bool skip(Token first);
    /** Number of containers open around the current position. */
    int depth() const { return int(m_stack.size()); }

    /** The last string or key as written between its quotes, escapes included. */
    QByteArrayView rawString() const { return m_raw; }
    /** Whether the last key or string is `name`, escapes undone. */
    bool stringIs(QLatin1StringView name) const;
    /** The last number's value (infinite when it is out of range). */
    double number() const;

    /** A raw string with its escapes undone. */
    static QString decoded(QByteArrayView raw);

private:
    enum class Expect { value, valueOrEndArray, key, keyOrEndObject, separatorOrEnd, nothing };

    Token fail();
    Token value(char c);
    Token finishedValue(Token token);
    bool scanString();
    bool scanNumber();
    bool scanLiteral();
    void skipSpace();

    QByteArrayView m_text;
    qsizetype m_position = 0;
    int m_maximumDepth;
    std::vector<char> m_stack; ///< '{' or '[' per open container
    Expect m_expect = Expect::value;
    bool m_failed = false;
    QByteArrayView m_raw;
};

} // namespace pellory
