/*
 * Exercises JsonReader as a strict pull parser: next() hands out one token at a time, skip()
 * consumes a whole value, and decoded() undoes string escapes separately. Tables of documents test
 * which syntax is accepted and how strings decode, while the single tests follow the token order,
 * the depth limit and the range of numbers. A caller has to watch for Token::error, after which no
 * further tokens come.
 */
#include "platform/linux/JsonReader.h"

#include <gtest/gtest.h>
#include <limits>

namespace pellory::test {
namespace {

using Token = JsonReader::Token;

// Names the generated tests after the row. Being a template, it serves both SyntaxCase and
// DecodeCase, and needs only a "name" member made of letters, digits or underscores.
struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

// Reads a whole document by skipping its one value.
bool readsWhole(const QByteArray& text, int maximumDepth = 64) {
    JsonReader reader(text, maximumDepth);
    // The first token tells skip() which value to consume. The second next() must then report the
    // end, which is what refuses "{} x" and "{}{}" after a valid first value.
    return reader.skip(reader.next()) && reader.next() == Token::end;
}

struct SyntaxCase {
    const char* name;
    QByteArray text;
    bool valid;
};

class JsonSyntaxTest : public testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonSyntaxTest, AcceptsJsonAndNothingElse) {
    // Only acceptance is compared here; the values themselves are checked in the tests below.
    EXPECT_EQ(readsWhole(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, JsonSyntaxTest,
    testing::Values(
        SyntaxCase{"emptyObject", "{}", true}, SyntaxCase{"emptyArray", " [ ] \n", true},
        SyntaxCase{"nested", R"({"a":[1,{"b":[]},"c"],"d":{"e":null}})", true},
        SyntaxCase{"literals", "[true,false,null]", true},
        SyntaxCase{"numbers", "[0,-1,1.5e3,-0.0,1E-2,2e+8]", true},
        SyntaxCase{"escapes", R"(["\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00"])", true},
        SyntaxCase{"whitespace", "\t{ \"a\" :\r\n 1 }  ", true}, SyntaxCase{"topLevelString", "\"x\"", true},
        SyntaxCase{"empty", "", false}, SyntaxCase{"onlySpace", "  ", false},
        SyntaxCase{"trailingCommaInArray", "[1,]", false},
        SyntaxCase{"trailingCommaInObject", R"({"a":1,})", false},
        SyntaxCase{"missingColon", R"({"a" 1})", false}, SyntaxCase{"missingValue", R"({"a":})", false},
        SyntaxCase{"keyNotString", "{1:2}", false}, SyntaxCase{"leadingZero", "[01]", false},
        SyntaxCase{"bareDot", "[1.]", false}, SyntaxCase{"bareExponent", "[1e]", false},
        SyntaxCase{"plusSign", "[+1]", false}, SyntaxCase{"unterminatedString", R"(["abc)", false},
        SyntaxCase{"lineBreakInString", "[\"a\nb\"]", false}, SyntaxCase{"unknownEscape", R"(["\x"])", false},
        SyntaxCase{"shortUnicodeEscape", R"(["\u12"])", false}, SyntaxCase{"backslashAtEnd", "[\"\\", false},
        SyntaxCase{"misspelledLiteral", "[nul]", false}, SyntaxCase{"singleQuotes", "['a']", false},
        SyntaxCase{"mismatchedClose", "[}", false}, SyntaxCase{"unclosed", "[[]", false},
        SyntaxCase{"missingComma", "[1 2]", false}, SyntaxCase{"trailingGarbage", "{} x", false},
        SyntaxCase{"twoDocuments", "{}{}", false}),
    CaseName());

TEST(JsonReaderTest, NestingStopsAtTheLimit) {
    // The limit is inclusive: with the default of 64, the 64th open array passes and the 65th
    // fails.
    EXPECT_TRUE(readsWhole(QByteArray(64, '[') + QByteArray(64, ']')));
    EXPECT_FALSE(readsWhole(QByteArray(65, '[') + QByteArray(65, ']')));
    // An error is final: nothing after it is read.
    JsonReader reader("[1}", 8);
    EXPECT_EQ(reader.next(), Token::beginArray);
    EXPECT_EQ(reader.next(), Token::number);
    // The brace does not match the open array, so the error comes here and not at the end of the
    // text.
    EXPECT_EQ(reader.next(), Token::error);
    EXPECT_EQ(reader.next(), Token::error);
}

TEST(JsonReaderTest, HandsOutKeysAndValuesInOrder) {
    JsonReader reader(R"({"k\u0065y":["v",2.5]})", 8);
    EXPECT_EQ(reader.next(), Token::beginObject);
    EXPECT_EQ(reader.next(), Token::key);
    EXPECT_TRUE(reader.stringIs(QLatin1StringView("key")));
    // A prefix is not a match; the whole string has to be equal.
    EXPECT_FALSE(reader.stringIs(QLatin1StringView("ke")));
    EXPECT_EQ(reader.next(), Token::beginArray);
    // The object and the array inside it are both open, hence two levels.
    EXPECT_EQ(reader.depth(), 2);
    EXPECT_EQ(reader.next(), Token::string);
    // rawString() gives the characters between the quotes as written, with escapes left for
    // decoded() to undo.
    EXPECT_EQ(reader.rawString(), QByteArrayView("v"));
    EXPECT_EQ(reader.next(), Token::number);
    EXPECT_EQ(reader.number(), 2.5);
    EXPECT_EQ(reader.next(), Token::endArray);
    EXPECT_EQ(reader.next(), Token::endObject);
    EXPECT_EQ(reader.next(), Token::end);
}

TEST(JsonReaderTest, NumbersOutOfRangeKeepTheirMagnitude) {
    // Reads a bare number as the whole document. EXPECT is used because ASSERT cannot appear in a
    // lambda that returns a value.
    const auto numberOf = [](const char* text) {
        JsonReader reader(text, 1);
        EXPECT_EQ(reader.next(), Token::number);
        return reader.number();
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // The largest double is about 1.8e308, so 1e400 overflows to infinity with its sign kept, and
    // 1e-400 is too small and becomes zero. Neither is a syntax error.
    EXPECT_EQ(numberOf("1e400"), infinity);
    EXPECT_EQ(numberOf("-1e400"), -infinity);
    EXPECT_EQ(numberOf("1e-400"), 0.0);
    // Overflow is also reached without an exponent, by a 1 followed by 400 zeros.
    EXPECT_EQ(numberOf(("1" + std::string(400, '0')).c_str()), infinity);
    EXPECT_EQ(numberOf("-7"), -7.0);
}

// Here "raw" is the inside of a JSON string without its quotes, the form that rawString() returns.
struct DecodeCase {
    const char* name;
    QByteArray raw;
    QString text;
};

class JsonDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(JsonDecodeTest, UndoesEscapes) {
    EXPECT_EQ(JsonReader::decoded(GetParam().raw), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Strings, JsonDecodeTest,
                         testing::Values(DecodeCase{"plain", "https://a.example/", "https://a.example/"},
                                         DecodeCase{"utf8", "caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
                                         DecodeCase{"slashes", R"(https:\/\/a\/b)", "https://a/b"},
                                         DecodeCase{"quotesAndBackslash", R"(\"x\\y\")", "\"x\\y\""},
                                         DecodeCase{"controls", R"(a\nb\tc\r\b\f)", "a\nb\tc\r\b\f"},
                                         DecodeCase{"unicode", R"(\u00e9\u4E2D)",
                                                    QString::fromUtf8("\xc3\xa9\xe4\xb8\xad")},
                                         DecodeCase{"surrogatePair", R"(x\ud83d\ude00y)",
                                                    QString::fromUtf8("x\xf0\x9f\x98\x80y")}),
                         CaseName());

} // namespace
} // namespace pellory::test
