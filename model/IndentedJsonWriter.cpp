#include "model/IndentedJsonWriter.h"

#include <QLocale>
#include <QStringList>
#include <charconv>
#include <cmath>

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
    if (!(number >= -largest && number <= largest))
        return false;
    *integral = static_cast<qint64>(number);
    return static_cast<double>(*integral) == number;
}

} // namespace

void IndentedJsonWriter::indent(qsizetype level) {
    m_out.append(4 * level, ' ');
}

void IndentedJsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_open.empty())
        return; // the document itself
    if (m_open.back())
        m_out.append(",\n");
    m_open.back() = true;
    indent(static_cast<qsizetype>(m_open.size()));
}

void IndentedJsonWriter::key(QLatin1StringView name) {
    if (m_open.back())
        m_out.append(",\n");
    m_open.back() = true;
    indent(static_cast<qsizetype>(m_open.size()));
    // Keys are this program's own member names: plain ASCII that needs no escaping.
    m_out.append('"').append(name.data(), name.size()).append("\": ");
    m_afterKey = true;
}

void IndentedJsonWriter::begin(char bracket) {
    beforeValue();
    m_out.append(bracket).append('\n');
    m_open.push_back(false);
}

void IndentedJsonWriter::end(char bracket) {
    const bool filled = m_open.back();
    m_open.pop_back();
    if (filled)
        m_out.append('\n');
    indent(static_cast<qsizetype>(m_open.size()));
    m_out.append(bracket);
    if (m_open.empty())
        m_out.append('\n');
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
    m_out.append('"');
    escaped(text);
    m_out.append('"');
}

void IndentedJsonWriter::value(QLatin1StringView text) {
    value(QString(text));
}

void IndentedJsonWriter::value(double number) {
    qint64 integral = 0;
    if (storedAsInteger(number, &integral)) {
        integer(integral);
        return;
    }
    beforeValue();
    if (std::isfinite(number))
        m_out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
    else
        m_out.append("null"); // as Qt writes what JSON cannot hold
}

void IndentedJsonWriter::integer(qint64 number) {
    beforeValue();
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
    m_out.append(digits, written.ptr - digits);
}

void IndentedJsonWriter::value(bool flag) {
    beforeValue();
    m_out.append(flag ? "true" : "false");
}

void IndentedJsonWriter::values(const QStringList& texts) {
    beginArray();
    for (const QString& text : texts)
        value(text);
    endArray();
}

void IndentedJsonWriter::escaped(const QString& text) {
    // As Qt escapes: the quote, the backslash and control characters; everything
    // else as UTF-8, except a lone surrogate, which UTF-8 cannot hold.
    const auto* unit = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            m_out.append(static_cast<char>(u));
            continue;
        }
        if (u < 0x80) {
            m_out.append('\\');
            switch (u) {
            case '"': m_out.append('"'); break;
            case '\\': m_out.append('\\'); break;
            case '\b': m_out.append('b'); break;
            case '\f': m_out.append('f'); break;
            case '\n': m_out.append('n'); break;
            case '\r': m_out.append('r'); break;
            case '\t': m_out.append('t'); break;
            default: m_out.append("u00").append(hexDigit(u >> 4)).append(hexDigit(u)); break;
            }
            continue;
        }
        if (u < 0x800) {
            m_out.append(static_cast<char>(0xc0 | (u >> 6))).append(static_cast<char>(0x80 | (u & 0x3f)));
            continue;
        }
        if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const char32_t point = QChar::surrogateToUcs4(u, *unit++);
            m_out.append(static_cast<char>(0xf0 | (point >> 18)))
                .append(static_cast<char>(0x80 | ((point >> 12) & 0x3f)))
                .append(static_cast<char>(0x80 | ((point >> 6) & 0x3f)))
                .append(static_cast<char>(0x80 | (point & 0x3f)));
            continue;
        }
        if (QChar::isSurrogate(u)) {
            m_out.append("\\u")
                .append(hexDigit(u >> 12))
                .append(hexDigit(u >> 8))
                .append(hexDigit(u >> 4))
                .append(hexDigit(u));
            continue;
        }
        m_out.append(static_cast<char>(0xe0 | (u >> 12)))
            .append(static_cast<char>(0x80 | ((u >> 6) & 0x3f)))
            .append(static_cast<char>(0x80 | (u & 0x3f)));
    }
}

} // namespace pellory
