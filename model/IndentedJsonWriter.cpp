/*
 * Appends JSON text straight into the storage of a QByteArray, tracking just enough state to place
 * commas, line breaks and indentation. A value first passes through beforeValue, which consults a
 * stack with one flag per open container and a flag saying that a key was just written. The text
 * then reaches the buffer through put or indent, which call grow when the space before m_end runs
 * out. Begin and end calls must balance, and each key must be followed by exactly one value. take
 * cuts off the unused tail and hands the buffer over.
 */
#include "model/IndentedJsonWriter.h"

#include <QLocale>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pellory {

namespace {

char hexDigit(unsigned value) {
    return "0123456789abcdef"[value & 0xf];
}

/**
 * Whether QJsonValue keeps `number` as an integer: a whole number that needs
 * no more precision than a double has (at most 2^53 either way).
 */
bool storedAsInteger(double number, qint64* integral) {
    constexpr double largest = 9007199254740992.0; // 2^53
    // The negated test also turns NaN away. It has to precede the cast, because converting a
    // double outside the range of qint64 is undefined. 3.5 passes here, is truncated to 3 and
    // fails the comparison below.
    if (!(number >= -largest && number <= largest))
        return false;
    *integral = static_cast<qint64>(number);
    return static_cast<double>(*integral) == number;
}

} // namespace

// Doubling keeps repeated copying in proportion to the output, and the extra 4096 bytes help a
// small buffer: the first single character gives max(0, 0 + 1 + 4096) = 4097. Resizing may move
// the storage, so the position is held as an offset and both pointers are rebuilt from it.
void IndentedJsonWriter::grow(qsizetype needed) {
    const qsizetype used = m_cursor ? m_cursor - m_out.data() : 0;
    m_out.resize(std::max(2 * m_out.size(), used + needed + 4096));
    m_cursor = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}

void IndentedJsonWriter::reserve(qsizetype bytes) {
    if (m_end - m_cursor < bytes)
        grow(bytes);
}

void IndentedJsonWriter::put(const char* text, qsizetype size) {
    if (m_end - m_cursor < size)
        grow(size);
    std::memcpy(m_cursor, text, std::size_t(size));
    m_cursor += size;
}

QByteArray IndentedJsonWriter::take() {
    // The array is longer than the text written so far, so it is cut at the cursor; a null cursor
    // means nothing was written. Resetting both pointers makes the next write go through grow
    // instead of into storage that has been given away.
    m_out.truncate(m_cursor ? m_cursor - m_out.data() : 0);
    m_cursor = m_end = nullptr;
    return std::move(m_out);
}

void IndentedJsonWriter::indent(qsizetype level) {
    const qsizetype spaces = 4 * level;
    if (m_end - m_cursor < spaces)
        grow(spaces);
    std::memset(m_cursor, ' ', std::size_t(spaces));
    m_cursor += spaces;
}

void IndentedJsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // What remains is either the root value, which gets no indentation, or an array element, which
    // starts its own line.
    if (m_open.empty())
        return; // the document itself
    if (m_open.back())
        put(",\n", 2);
    m_open.back() = true;
    indent(static_cast<qsizetype>(m_open.size()));
}

// Needs an open container, since back() on an empty stack is undefined. It does the comma and
// indentation for the whole member, which is why beforeValue skips them once m_afterKey is set.
void IndentedJsonWriter::key(QLatin1StringView name) {
    if (m_open.back())
        put(",\n", 2);
    m_open.back() = true;
    indent(static_cast<qsizetype>(m_open.size()));
    // Keys are this program's own member names: plain ASCII that needs no escaping.
    put('"');
    put(name.data(), name.size());
    put("\": ", 3);
    m_afterKey = true;
}

void IndentedJsonWriter::begin(char bracket) {
    beforeValue();
    put(bracket);
    put('\n');
    m_open.push_back(false);
}

void IndentedJsonWriter::end(char bracket) {
    const bool filled = m_open.back();
    m_open.pop_back();
    // begin already ended its line, so an empty container needs no further newline before its
    // closing bracket. The level was popped first, which lines the bracket up with the line that
    // opened the container.
    if (filled)
        put('\n');
    indent(static_cast<qsizetype>(m_open.size()));
    put(bracket);
    if (m_open.empty())
        put('\n');
}

void IndentedJsonWriter::beginObject() {
    begin('{');
}

void IndentedJsonWriter::endObject() {
    end('}');
}

void IndentedJsonWriter::beginArray() {
    begin('[');
}

void IndentedJsonWriter::endArray() {
    end(']');
}

void IndentedJsonWriter::value(const QString& text) {
    beforeValue();
    put('"');
    escaped(text);
    put('"');
}

void IndentedJsonWriter::value(QLatin1StringView text) {
    beforeValue();
    put('"');
    escaped(text);
    put('"');
}

void IndentedJsonWriter::value(double number) {
    qint64 integral = 0;
    // integer calls beforeValue itself, so this branch must come before the call below; otherwise
    // an array element would get two separators.
    if (storedAsInteger(number, &integral)) {
        integer(integral);
        return;
    }
    beforeValue();
    if (std::isfinite(number)) {
        const QByteArray text = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        put(text.constData(), text.size());
    } else {
        put("null"); // as Qt writes what JSON cannot hold
    }
}

void IndentedJsonWriter::integer(qint64 number) {
    beforeValue();
    // The longest qint64, the minimum, takes 20 characters with its sign. to_chars writes no
    // terminator, so the length comes from the returned pointer.
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
    put(digits, written.ptr - digits);
}

void IndentedJsonWriter::value(bool flag) {
    beforeValue();
    put(flag ? "true" : "false");
}

void IndentedJsonWriter::values(const QStringList& texts) {
    beginArray();
    for (const QString& text : texts)
        value(text);
    endArray();
}

// As Qt escapes: the quote, the backslash and control characters; everything
// else as UTF-8, except a lone surrogate, which UTF-8 cannot hold.
void IndentedJsonWriter::escaped(const QString& text) {
    const auto* unit = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            // The end check comes before the look at the next unit, so a high surrogate at the end
            // of the text falls through to escapedCharacter. A proper pair becomes four bytes:
            // d83d de00 is U+1F600, written as f0 9f 98 80.
            put(static_cast<char>(u));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const char32_t point = QChar::surrogateToUcs4(u, *unit++);
            put(static_cast<char>(0xf0 | (point >> 18)));
            put(static_cast<char>(0x80 | ((point >> 12) & 0x3f)));
            put(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
            put(static_cast<char>(0x80 | (point & 0x3f)));
        } else {
            escapedCharacter(u);
        }
    }
}

void IndentedJsonWriter::escaped(QLatin1StringView text) {
    for (const char c : text) {
        // Going through unsigned char prevents sign extension: where char is signed, the byte e9
        // would otherwise become ffe9 instead of 00e9.
        const auto u = static_cast<char16_t>(static_cast<unsigned char>(c));
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\')
            put(c);
        else
            escapedCharacter(u);
    }
}

/** One UTF-16 unit that is not a plain printable ASCII character, nor half of a pair. */
void IndentedJsonWriter::escapedCharacter(char16_t u) {
    if (u < 0x80) {
        put('\\');
        switch (u) {
        case '"': put('"'); break;
        case '\\': put('\\'); break;
        case '\b': put('b'); break;
        case '\f': put('f'); break;
        case '\n': put('n'); break;
        case '\r': put('r'); break;
        case '\t': put('t'); break;
        default:
            // Below 0x80 the first two hex digits are zero, so two more suffice: 0x1f gives u001f
            // after the backslash.
            put("u00");
            put(hexDigit(u >> 4));
            put(hexDigit(u));
            break;
        }
    } else if (u < 0x800) {
        put(static_cast<char>(0xc0 | (u >> 6)));
        put(static_cast<char>(0x80 | (u & 0x3f)));
    } else if (QChar::isSurrogate(u)) {
        put("\\u");
        put(hexDigit(u >> 12));
        put(hexDigit(u >> 8));
        put(hexDigit(u >> 4));
        put(hexDigit(u));
    } else {
        put(static_cast<char>(0xe0 | (u >> 12)));
        put(static_cast<char>(0x80 | ((u >> 6) & 0x3f)));
        put(static_cast<char>(0x80 | (u & 0x3f)));
    }
}

} // namespace pellory
