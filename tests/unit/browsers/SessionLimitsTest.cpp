// Session stores as a browser may write them but rarely does, and crafted
// ones: each is read in one pass, or refused as a whole when it goes past
// what any browser writes.
#include "platform/linux/ChromiumSession.h"
#include "platform/linux/FirefoxSession.h"
#include "platform/linux/MozLz4.h"
#include "tests/unit/browsers/SessionFiles.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

// Puts the separator between items only, since JSON allows no trailing comma. The reserved size
// fits the default one-character separator; a longer one would still work but might reallocate. A
// count of zero gives an empty array.
QByteArray repeated(const QByteArray& item, int count, const char* separator = ",") {
    QByteArray joined;
    joined.reserve((item.size() + 1) * count);
    for (int i = 0; i < count; ++i)
        joined += (i ? separator : "") + item;
    return joined;
}

const QByteArray oneTabWindow = R"({"tabs":[{"entries":[{"url":"https://w/"}]}]})";

struct StoreCase {
    const char* name;
    QByteArray json;
    std::optional<QStringList> urls;
};

class FirefoxStoreTest : public testing::TestWithParam<StoreCase> {};

// JSON is accepted or refused whole: damage in a part that is otherwise skipped, or after the end
// of the store, still refuses windows that were already read.
TEST_P(FirefoxStoreTest, ReadsOrRefusesAsAWhole) {
    EXPECT_EQ(FirefoxSession::selectedTabURLs(GetParam().json), GetParam().urls);
}

// The outer object counts as a nesting level, so 1023 arrays inside it reach 1024 and pass, while
// 1024 arrays make 1025 and fail. Of repeated members the last one replaces the earlier, for
// windows, tabs and url alike. Numbers are clamped when they have a value: 1e300 picks the last
// tab, and 1e-400, which rounds to zero, picks the first entry. 1e400 is beyond a double and
// refuses the store. A selected of the wrong type means the last tab, unlike a missing one, which
// means the first.
INSTANTIATE_TEST_SUITE_P(
    Stores, FirefoxStoreTest,
    testing::Values(
        StoreCase{"membersInAnyOrder",
                  R"({"windows":[{"selected":2,"tabs":[{"entries":[{"url":"https://1/"}]},)"
                  R"({"index":1,"entries":[{"url":"https://2a/"},{"url":"https://2b/"}]}]}]})",
                  QStringList{"https://2a/"}},
        StoreCase{"repeatedMembersLastOneCounts",
                  R"({"windows":[{"tabs":[]}],"windows":[{"tabs":[{"entries":[{"url":"https://x/"}]}],)"
                  R"("tabs":[{"entries":[{"url":"https://old/","url":"https://new/"}]}]}]})",
                  QStringList{"https://new/"}},
        StoreCase{
            "escapesUndone",
            R"({"wind\u006fws":[{"tabs":[{"entries":[{"url":"https:\/\/a.example\/caf\u00e9?q=\"x\\y\"\ud83d\ude00\u4E2D"}]}]}]})",
            QStringList{
                QString::fromUtf8("https://a.example/caf\xc3\xa9?q=\"x\\y\"\xf0\x9f\x98\x80\xe4\xb8\xad")}},
        StoreCase{"escapedLineBreakDropped",
                  R"({"windows":[{"tabs":[{"entries":[{"url":"https://a/\u2028https://b/"}]}]}]})",
                  QStringList{}},
        StoreCase{"otherMembersOfAnyShapeSkipped",
                  R"({"session":{"a":[1,{"b":null}]},"windows":[{"tabs":[{"entries":[{"url":"https://k/",)"
                  R"("children":[{"url":"https://frame/"}]}],"formdata":{"id":{"q":"w"}}}],"busy":false}],)"
                  R"("_closedWindows":[{"tabs":[{"entries":[{"url":"https://gone/"}]}]}]})",
                  QStringList{"https://k/"}},
        StoreCase{"selectedNotANumberMeansLastTab",
                  R"({"windows":[{"selected":"2","tabs":[{"entries":[{"url":"https://1/"}]},)"
                  R"({"entries":[{"url":"https://2/"}]},{"entries":[{"url":"https://3/"}]}]}]})",
                  QStringList{"https://3/"}},
        StoreCase{"hugeIndicesClamped",
                  R"({"windows":[{"selected":1e300,"tabs":[{"entries":[{"url":"https://1/"},)"
                  R"({"url":"https://2/"}],"index":-1e300}]},)"
                  R"({"selected":18446744073709551615,"tabs":[{"entries":[{"url":"https://3/"},)"
                  R"({"url":"https://4/"}],"index":-9223372036854775809}]},)"
                  R"({"selected":1,"tabs":[{"entries":[{"url":"https://5/"},{"url":"https://6/"}],)"
                  R"("index":1e-400}]}]})",
                  QStringList{"https://1/", "https://3/", "https://5/"}},
        StoreCase{"numberPastDoubleRangeRefused",
                  R"({"windows":[{"tabs":[{"entries":[{"url":"https://1/"}],"index":1e400}]}]})",
                  std::nullopt},
        StoreCase{"damageInASkippedMember", R"({"windows":[],"_closedWindows":[{"tabs":[}]})", std::nullopt},
        StoreCase{"repeatedWindowsNotAnArray", R"({"windows":[],"windows":{}})", std::nullopt},
        StoreCase{"textAfterTheStore", R"({"windows":[]}{"windows":[]})", std::nullopt},
        StoreCase{"nestedAtTheLimit",
                  R"({"windows":[],"deep":)" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}",
                  QStringList{}},
        StoreCase{"nestedPastTheLimit",
                  R"({"windows":[],"deep":)" + QByteArray(1024, '[') + QByteArray(1024, ']') + "}",
                  std::nullopt},
        StoreCase{"windowsAtTheLimit", R"({"windows":[)" + repeated(oneTabWindow, 10000) + "]}",
                  QStringList(10000, "https://w/")},
        StoreCase{"windowsPastTheLimit", R"({"windows":[)" + repeated("{}", 10001) + "]}", std::nullopt},
        StoreCase{"tabsPastTheLimit", R"({"windows":[{"tabs":[)" + repeated("{}", 100001) + "]}]}",
                  std::nullopt},
        StoreCase{"entriesPastTheLimit",
                  R"({"windows":[{"tabs":[{"entries":[)" + repeated("{}", 100001) + "]}]}]}", std::nullopt}),
    CaseName());

// The fault's shape: a small file whose repeated text decodes to a store
// hundreds of times its size, nearly all of it closed windows.
TEST(FirefoxStoreTest, SmallFileOfRepeatedTextIsReadInOnePass) {
    // With 40 tabs here and 500 copies below, the store holds 20,000 closed tabs beside a single
    // open one, and only the open one may be reported.
    const QByteArray closedWindow =
        R"({"tabs":[)" +
        repeated(R"({"entries":[{"url":"https://closed.example/","title":"a title","ID":1,"persist":true}],)"
                 R"("index":1,"attributes":{},"hidden":false})",
                 40) +
        "]}";
    const QByteArray json =
        R"({"windows":[)" + oneTabWindow + R"(],"_closedWindows":[)" + repeated(closedWindow, 500) + "]}";
    const QByteArray file = mozLz4(json);
    // Guards the test's own premise: if the text stopped compressing at least a hundredfold, the
    // input would no longer have the shape meant here.
    ASSERT_LT(file.size() * 100, json.size());
    EXPECT_EQ(FirefoxSession::selectedTabURLsFromFile(file), QStringList{"https://w/"});
}

// A mozLz4 file of `size` spaces written by hand: one space, one match that
// repeats it, five spaces to end the block. Small whatever the size.
QByteArray spaces(quint32 size) {
    QByteArray block("\x1f \x01\x00", 4); // 1 literal, then a match at distance 1 of 19 + the bytes below
    // Six bytes are literals, one at the start and five at the end, and 19 is the match length the
    // token already gives. The size must therefore be at least 25, or the unsigned subtraction
    // wraps. For 1000, 975 remain, written as three 0xff bytes and a final 210.
    quint32 extension = size - 6 - 19;
    // A length byte of 255 means another one follows, so the loop also runs at exactly 255 and
    // leaves a closing 0.
    for (; extension >= 255; extension -= 255)
        block.append('\xff');
    // The token 0x50 announces five literals and no match; LZ4 requires a block to end with
    // literals.
    block.append(char(extension)).append("\x50     ");
    return QByteArray("mozLz40", 8) + littleEndian32(size) + block;
}

TEST(FirefoxStoreTest, SmallFileClaimingMoreThanTheCapIsRefused) {
    // Shows first that the handmade block is valid, so that the refusal below can only come from
    // the size and not from a malformed file.
    ASSERT_EQ(MozLz4::decode(spaces(1000)), QByteArray(1000, ' '));
    const QByteArray file = spaces(quint32(MozLz4::maximumDecodedSize + 1));
    ASSERT_LT(file.size(), 300 * 1024);
    EXPECT_EQ(MozLz4::decode(file), std::nullopt);
    EXPECT_EQ(FirefoxSession::selectedTabURLsFromFile(file), std::nullopt);
}

// The fault's shape: every prune used to rebuild the tab's whole history.
// Here each of 20,000 prunes renumbers a thousand navigations kept at high
// indices, and a few remove some of them.
TEST(ChromiumLimitsTest, PruneStormRenumbersEveryNavigation) {
    SnssWriter file;
    file.windowType(1).tabWindow(1, 1).tabIndex(1, 0);
    // Fills indices 100000 to 100999, a thousand navigations, which is still within the limit for
    // one tab.
    for (int entry = 0; entry < 1000; ++entry)
        file.navigation(1, 100000 + entry, "https://example.com/" + QByteArray::number(entry));
    file.selectedNavigation(1, 100500).marker();
    // Each command removes one navigation at index 0, where none is stored, so nothing is lost and
    // each index drops by one. After 20,000 of them the navigations sit at 80000 to 80999 and the
    // selected one at 80500.
    for (int prune = 0; prune < 20000; ++prune)
        file.ints(24, {1, 0, 1});
    // Navigations 0 to 9 (now at 80000 on) go; the selected one moves down with the rest.
    file.ints(11, {1, 80010});
    // Removing 80010 from the front puts entry 10 at index 0 and moves the selection from 80500 to
    // 490, which is still entry 500.
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()), QStringList{"https://example.com/500"});
    // The writer goes on appending, so the next read replays the whole log again. Index 0 must now
    // be entry 10, which shows that exactly ten were removed.
    file.selectedNavigation(1, 0);
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()), QStringList{"https://example.com/10"});
}

// Writing an index again replaces its navigation. The 5000 updates therefore do not count toward
// the limit of 1000 navigations in a tab.
TEST(ChromiumLimitsTest, RewritingOneNavigationKeepsTheLatest) {
    SnssWriter file;
    file.simpleWindow(1, 1, "https://first/").marker();
    for (int update = 0; update < 5000; ++update)
        file.navigation(1, 0, "https://page/" + QByteArray::number(update));
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()), QStringList{"https://page/4999"});
}

struct ChromiumLimitCase {
    const char* name;
    QByteArray file;
};

class ChromiumLimitTest : public testing::TestWithParam<ChromiumLimitCase> {};

TEST_P(ChromiumLimitTest, RefusesAFilePastALimit) {
    EXPECT_EQ(ChromiumSession::selectedTabURLs(GetParam().file), std::nullopt);
}

// simpleWindow already supplies navigation 0, so starting at 1 makes the total equal count.
QByteArray navigationsInOneTab(int count) {
    SnssWriter file;
    file.simpleWindow(1, 1, "https://a/").marker();
    for (int index = 1; index < count; ++index)
        file.navigation(1, index, "https://a/" + QByteArray::number(index));
    return file.data();
}

// The further windows get a type but no tab. They count toward the limit and add no URL to the
// result.
QByteArray windows(int count) {
    SnssWriter file;
    file.simpleWindow(1, 1, "https://a/").marker();
    for (int window = 2; window <= count; ++window)
        file.windowType(window);
    return file.data();
}

// A position command is enough to make a tab count, even though tabs 2 and up are not placed in a
// window.
QByteArray tabs(int count) {
    SnssWriter file;
    file.simpleWindow(1, 1, "https://a/").marker();
    for (int tab = 2; tab <= count; ++tab)
        file.tabIndex(tab, 0);
    return file.data();
}

// Each file is exactly one past its limit and otherwise well formed, so the count alone causes the
// refusal.
INSTANTIATE_TEST_SUITE_P(Files, ChromiumLimitTest,
                         testing::Values(ChromiumLimitCase{"navigationsInOneTab", navigationsInOneTab(1001)},
                                         ChromiumLimitCase{"windows", windows(10001)},
                                         ChromiumLimitCase{"tabs", tabs(100001)}),
                         CaseName());

// The same builders one step lower must be read. The tab stays on navigation 0, because adding
// navigations does not select them.
TEST(ChromiumLimitsTest, ReadsAtTheLimits) {
    EXPECT_EQ(ChromiumSession::selectedTabURLs(navigationsInOneTab(1000)), QStringList{"https://a/"});
    EXPECT_EQ(ChromiumSession::selectedTabURLs(windows(10000)), QStringList{"https://a/"});
}

} // namespace
} // namespace pellory::test
