/*
 * Walks JSON text as a state machine, one token per call of next(). The state in m_expect decides
 * which characters may come next, and m_stack remembers the open containers so that a closing
 * bracket can be checked against its opener. The scan functions start at m_position and move it
 * only when they succeed; strings, keys and numbers also leave a view in m_raw. A caller has to
 * use that view, through stringIs(), number() or decoded(), before it reads on, because a later
 * token replaces it.
 */
#include "platform/linux/JsonReader.h"

#include <charconv>
#include <limits>

namespace pellory {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hex digit, which scanString() takes as a syntax error and decoded()
// counts as 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

JsonReader::JsonReader(QByteArrayView text, int maximumDepth) : m_text(text), m_maximumDepth(maximumDepth) {}

// Latches the failure: next() tests m_failed first, so a caller cannot carry on from the middle of
// broken text.
JsonReader::Token JsonReader::fail() {
    m_failed = true;
    return Token::error;
}

void JsonReader::skipSpace() {
    while (m_position < m_text.size()) {
        const char c = m_text[m_position];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return;
        ++m_position;
    }
}

JsonReader::Token JsonReader::next() {
    if (m_failed)
        return Token::error;
    skipSpace();
    // The text may end only once the outermost value is complete; empty text or a container still
    // open is an error.
    if (m_position >= m_text.size())
        return m_expect == Expect::nothing ? Token::end : fail();
    const char c = m_text[m_position];
    switch (m_expect) {
    case Expect::nothing:
        return fail();
    // A closing bracket is accepted here only straight after the opening one. After a comma the
    // state is Expect::value instead, so [] passes and [1,] fails; keyOrEndObject and key differ
    // in the same way.
    case Expect::valueOrEndArray:
        if (c == ']') {
            ++m_position;
            m_stack.pop_back();
            return finishedValue(Token::endArray);
        }
        return value(c);
    case Expect::value:
        return value(c);
    case Expect::keyOrEndObject:
        if (c == '}') {
            ++m_position;
            m_stack.pop_back();
            return finishedValue(Token::endObject);
        }
        [[fallthrough]];
    case Expect::key:
        if (c != '"' || !scanString())
            return fail();
        // The colon is consumed together with the key, while m_raw still holds the name for the
        // caller.
        skipSpace();
        if (m_position >= m_text.size() || m_text[m_position] != ':')
            return fail();
        ++m_position;
        m_expect = Expect::value;
        return Token::key;
    case Expect::separatorOrEnd: {
        // The stack cannot be empty here, as finishedValue() chooses this state only while a
        // container is open.
        const bool inObject = m_stack.back() == '{';
        if (c == ',') {
            ++m_position;
            m_expect = inObject ? Expect::key : Expect::value;
            // This recurses one level at most, because the state has just changed to one that does
            // not accept a comma.
            return next();
        }
        if (c != (inObject ? '}' : ']'))
            return fail();
        ++m_position;
        m_stack.pop_back();
        return finishedValue(inObject ? Token::endObject : Token::endArray);
    }
    }
    return fail();
}

JsonReader::Token JsonReader::value(char c) {
    switch (c) {
    case '{':
    case '[':
        // Tested before the push, so a limit of 2 accepts [[1]] and fails at the third bracket of
        // [[[1]]].
        if (depth() >= m_maximumDepth)
            return fail();
        m_stack.push_back(c);
        ++m_position;
        m_expect = c == '{' ? Expect::keyOrEndObject : Expect::valueOrEndArray;
        return c == '{' ? Token::beginObject : Token::beginArray;
    case '"':
        return scanString() ? finishedValue(Token::string) : fail();
    case 't':
    case 'f':
    case 'n':
        return scanLiteral() ? finishedValue(Token::literal) : fail();
    default:
        return scanNumber() ? finishedValue(Token::number) : fail();
    }
}

// Reads the stack to choose the state, so a closing bracket must be popped before this call. In
// [1] the state after 1 is separatorOrEnd, and after the bracket it is nothing.
JsonReader::Token JsonReader::finishedValue(Token token) {
    m_expect = m_stack.empty() ? Expect::nothing : Expect::separatorOrEnd;
    return token;
}

bool JsonReader::scanString() {
    const char* const begin = m_text.data() + m_position + 1;
    const char* const end = m_text.data() + m_text.size();
    for (const char* p = begin; p < end;) {
        // Where char is signed, the bytes of a non-ASCII character would be negative and fail the
        // control character test below without this cast.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            m_raw = QByteArrayView(begin, p - begin);
            m_position = p + 1 - m_text.data();
            return true;
        }
        if (c < 0x20)
            return false;
        if (c != '\\') {
            ++p;
            continue;
        }
        if (end - p < 2)
            return false;
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            // Steps over both bytes, so that an escaped quote does not end the string.
            p += 2;
            break;
        case 'u':
            if (end - p < 6 || hexValue(p[2]) < 0 || hexValue(p[3]) < 0 || hexValue(p[4]) < 0 ||
                hexValue(p[5]) < 0)
                return false;
            p += 6;
            break;
        default:
            return false;
        }
    }
    return false;
}

bool JsonReader::scanNumber() {
    const qsizetype start = m_position;
    qsizetype p = m_position;
    const qsizetype size = m_text.size();
    const auto digits = [&] {
        const qsizetype first = p;
        while (p < size && isDigit(m_text[p]))
            ++p;
        return p > first;
    };
    if (p < size && m_text[p] == '-')
        ++p;
    // Nothing more is taken into the integer part after a leading zero: 012 is scanned as 0, and
    // the following next() fails on the 1.
    if (p < size && m_text[p] == '0')
        ++p;
    else if (!digits())
        return false;
    if (p < size && m_text[p] == '.') {
        ++p;
        if (!digits())
            return false;
    }
    if (p < size && (m_text[p] == 'e' || m_text[p] == 'E')) {
        ++p;
        if (p < size && (m_text[p] == '+' || m_text[p] == '-'))
            ++p;
        if (!digits())
            return false;
    }
    m_raw = m_text.sliced(start, p - start);
    m_position = p;
    return true;
}

// Leaves m_raw untouched, so it still shows an earlier token afterwards. Letters stuck to the
// word, as in truer, fail at the following next().
bool JsonReader::scanLiteral() {
    for (const QByteArrayView word :
         {QByteArrayView("true"), QByteArrayView("false"), QByteArrayView("null")}) {
        if (m_text.sliced(m_position).startsWith(word)) {
            m_position += word.size();
            return true;
        }
    }
    return false;
}

bool JsonReader::skip(Token first) {
    switch (first) {
    case Token::string:
    case Token::number:
    case Token::literal:
        return true;
    case Token::beginObject:
    case Token::beginArray: {
        // next() has already pushed this container, hence the minus one. For [1,[2]] at the top
        // level the target is 0, and the depth runs 1, 2, 1, 0. Text that ends too early gives an
        // error and so ends the loop.
        const int outside = depth() - 1;
        while (depth() > outside) {
            if (next() == Token::error)
                return false;
        }
        return true;
    }
    // A key, a closing token, end and error do not begin a value.
    default:
        return false;
    }
}

bool JsonReader::stringIs(QLatin1StringView name) const {
    // Without a backslash the raw bytes are the name itself, which saves building a string for the
    // comparison.
    if (!m_raw.contains('\\'))
        return m_raw == QByteArrayView(name.data(), name.size());
    return decoded(m_raw) == name;
}

double JsonReader::number() const {
    double value = 0;
    // Needs no terminating zero and ignores the locale, so it can work directly on the view.
    const auto [end, status] = std::from_chars(m_raw.data(), m_raw.data() + m_raw.size(), value);
    if (status != std::errc::result_out_of_range)
        return value;
    // Too large or too small for a double; only the magnitude can matter to a reader.
    const bool negative = m_raw.startsWith('-');
    // indexOf() gives -1 for the letter that is absent, so the larger result is the exponent's
    // place, or -1 without one.
    const qsizetype exponent = std::max(m_raw.indexOf('e'), m_raw.indexOf('E'));
    // from_chars does not store a value when out of range, so the direction is read from the text.
    // 1e400 becomes infinity and -1e-400 becomes -0.0; without an exponent, a leading 0 means a
    // tiny fraction and another digit a huge number.
    const bool tiny = exponent >= 0 ? m_raw.sliced(exponent + 1).startsWith('-')
                                    : m_raw.sliced(negative ? 1 : 0).startsWith('0');
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

QString JsonReader::decoded(QByteArrayView raw) {
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    QString text;
    text.reserve(raw.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < raw.size()) {
        if (raw[i] != '\\') {
            ++i;
            continue;
        }
        // Plain text is converted a whole run at a time. A run ends only at a backslash, which is
        // never part of a longer UTF-8 sequence, so no character is cut in two.
        text += QString::fromUtf8(raw.sliced(runStart, i - runStart));
        const char escape = i + 1 < raw.size() ? raw[i + 1] : '\0';
        i += 2;
        switch (escape) {
        case 'b':
            text += QChar(u'\b');
            break;
        case 'f':
            text += QChar(u'\f');
            break;
        case 'n':
            text += QChar(u'\n');
            break;
        case 'r':
            text += QChar(u'\r');
            break;
        case 't':
            text += QChar(u'\t');
            break;
        case 'u': {
            char16_t unit = 0;
            for (int digit = 0; digit < 4 && i < raw.size(); ++digit, ++i)
                unit = char16_t(unit * 16 + std::max(hexValue(raw[i]), 0));
            // Surrogate halves are kept as they come: a pair written as two
            // escapes is a pair again in the text.
            text += QChar(unit);
            break;
        }
        // A quote, a backslash and a slash stand for themselves.
        default:
            text += QLatin1Char(escape);
            break;
        }
        runStart = i;
    }
    // After a lone backslash at the very end, runStart is one past the size, which sliced() does
    // not allow.
    text += QString::fromUtf8(raw.sliced(std::min(runStart, raw.size())));
    return text;
}

} // namespace pellory
