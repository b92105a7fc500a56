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
    m_out.append(std::size_t(4 * level), ' ');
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
    m_out.append(1, '"').append(name.data(), std::size_t(name.size())).append("\": ");
    m_afterKey = true;
}

void IndentedJsonWriter::begin(char bracket) {
    beforeValue();
    m_out += bracket;
    m_out += '\n';
    m_open.push_back(false);
}

void IndentedJsonWriter::end(char bracket) {
    const bool filled = m_open.back();
    m_open.pop_back();
    if (filled)
        m_out += '\n';
    indent(static_cast<qsizetype>(m_open.size()));
    m_out += bracket;
    if (m_open.empty())
        m_out += '\n';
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
    m_out += '"';
    escaped(text);
    m_out += '"';
}

void IndentedJsonWriter::value(QLatin1StringView text) {
    beforeValue();
    m_out += '"';
    escaped(text);
    m_out += '"';
}

void IndentedJsonWriter::value(double number) {
    qint64 integral = 0;
    if (storedAsInteger(number, &integral)) {
        integer(integral);
        return;
    }
    beforeValue();
    if (std::isfinite(number)) {
        const QByteArray text = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        m_out.append(text.constData(), std::size_t(text.size()));
    } else {
        m_out.append("null"); // as Qt writes what JSON cannot hold
    }
}

void IndentedJsonWriter::integer(qint64 number) {
    beforeValue();
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
    m_out.append(digits, std::size_t(written.ptr - digits));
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

// As Qt escapes: the quote, the backslash and control characters; everything
// else as UTF-8, except a lone surrogate, which UTF-8 cannot hold.
void IndentedJsonWriter::escaped(const QString& text) {
    const auto* unit = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            m_out += static_cast<char>(u);
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const char32_t point = QChar::surrogateToUcs4(u, *unit++);
            m_out += static_cast<char>(0xf0 | (point >> 18));
            m_out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
            m_out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            m_out += static_cast<char>(0x80 | (point & 0x3f));
        } else {
            escapedCharacter(u);
        }
    }
}

void IndentedJsonWriter::escaped(QLatin1StringView text) {
    for (const char c : text) {
        const auto u = static_cast<char16_t>(static_cast<unsigned char>(c));
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\')
            m_out += c;
        else
            escapedCharacter(u);
    }
}

/** One UTF-16 unit that is not a plain printable ASCII character, nor half of a pair. */
void IndentedJsonWriter::escapedCharacter(char16_t u) {
    if (u < 0x80) {
        m_out += '\\';
        switch (u) {
        case '"': m_out += '"'; break;
        case '\\': m_out += '\\'; break;
        case '\b': m_out += 'b'; break;
        case '\f': m_out += 'f'; break;
        case '\n': m_out += 'n'; break;
        case '\r': m_out += 'r'; break;
        case '\t': m_out += 't'; break;
        default:
            m_out += "u00";
            m_out += hexDigit(u >> 4);
            m_out += hexDigit(u);
            break;
        }
    } else if (u < 0x800) {
        m_out += static_cast<char>(0xc0 | (u >> 6));
        m_out += static_cast<char>(0x80 | (u & 0x3f));
    } else if (QChar::isSurrogate(u)) {
        m_out += "\\u";
        m_out += hexDigit(u >> 12);
        m_out += hexDigit(u >> 8);
        m_out += hexDigit(u >> 4);
        m_out += hexDigit(u);
    } else {
        m_out += static_cast<char>(0xe0 | (u >> 12));
        m_out += static_cast<char>(0x80 | ((u >> 6) & 0x3f));
        m_out += static_cast<char>(0x80 | (u & 0x3f));
    }
}

} // namespace pellory
