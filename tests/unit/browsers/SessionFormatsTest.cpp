/*
 * Feeds files built in memory to the Firefox and Chromium readers and checks which URLs or profile
 * folders come out. Firefox data passes through two layers, mozLz4 decoding and then JSON reading,
 * which are tested apart and then joined through selectedTabURLsFromFile. Chromium data is a log
 * of commands that SnssWriter appends in call order and the reader replays, so the order of the
 * builder calls is part of each test. For the readers of session data, std::nullopt means the
 * input was refused, while an empty list means it was readable but held no URL to report.
 */
#include "platform/linux/ChromiumSession.h"
#include "platform/linux/FirefoxProfiles.h"
#include "platform/linux/FirefoxSession.h"
#include "platform/linux/MozLz4.h"
#include "tests/unit/browsers/SessionFiles.h"

#include <gtest/gtest.h>
#include <random>

namespace pellory::test {
namespace {

// Passed as the last argument of INSTANTIATE_TEST_SUITE_P, it works for any parameter struct with
// a name member. GoogleTest accepts only letters, digits and underscores here and wants the names
// unique within a suite, so case names must not contain spaces or dashes.
struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

const QByteArray sampleJson = firefoxSession({"https://a.example/", "https://b.example/"});

TEST(MozLz4Test, DecodesWhatLz4Encoded) {
    EXPECT_EQ(MozLz4::decode(mozLz4(sampleJson)), sampleJson);
    // An empty payload must decode to an empty array, which is a success and differs from
    // std::nullopt.
    EXPECT_EQ(MozLz4::decode(mozLz4(QByteArray())), QByteArray());
    // A long run of one byte compresses to a match that overlaps its own output and needs many
    // length bytes, which a plain block copy in the decoder would get wrong.
    const QByteArray repetitive(100000, 'x');
    EXPECT_EQ(MozLz4::decode(mozLz4(repetitive)), repetitive);
}

struct DamageCase {
    const char* name;
    QByteArray file;
};

class MozLz4DamageTest : public testing::TestWithParam<DamageCase> {};

// Decoding must give nothing at all for these files, not the part that could still be read.
TEST_P(MozLz4DamageTest, RejectsWithoutCrashing) {
    EXPECT_EQ(MozLz4::decode(GetParam().file), std::nullopt);
}

// Works on its own copy, so the caller's array keeps its full length.
QByteArray truncated(QByteArray data, qsizetype by) {
    data.chop(by);
    return data;
}

// The index must lie inside the data, since the byte is replaced and not appended.
QByteArray withByte(QByteArray data, qsizetype index, char value) {
    data[index] = value;
    return data;
}

// The header takes 12 bytes: 8 of magic, where the length 8 takes in the literal's closing zero,
// and 4 of little-endian decoded size. So noBlock, which chops all but 12 bytes, leaves a whole
// header with nothing after it. The size cases keep a sound block and change only the declared
// size, by one byte either way or far beyond what LZ4 can expand to. In garbageBlock each 0xff
// asks for a further length byte, so the literal length is still unfinished when the 20 bytes run
// out.
INSTANTIATE_TEST_SUITE_P(
    Files, MozLz4DamageTest,
    testing::Values(DamageCase{"empty", QByteArray()}, DamageCase{"magicOnly", QByteArray("mozLz40", 8)},
                    DamageCase{"wrongMagic", withByte(mozLz4(sampleJson), 0, 'M')},
                    DamageCase{"plainJson", sampleJson},
                    DamageCase{"sizeTooLarge", mozLz4(sampleJson, quint32(sampleJson.size() + 1))},
                    DamageCase{"sizeTooSmall", mozLz4(sampleJson, quint32(sampleJson.size() - 1))},
                    DamageCase{"sizeImpossiblyLarge", mozLz4(sampleJson, 0xFFFFFFFFu)},
                    DamageCase{"sizeBeyondExpansion", mozLz4("abc", 10000000u)},
                    DamageCase{"truncatedBlock", truncated(mozLz4(sampleJson), 5)},
                    DamageCase{"noBlock", truncated(mozLz4(sampleJson), mozLz4(sampleJson).size() - 12)},
                    DamageCase{"garbageBlock",
                               QByteArray("mozLz40", 8) + littleEndian32(64) + QByteArray(20, '\xff')}),
    CaseName());

// Passes if each call returns. The results are dropped because a random change may or may not
// leave a readable file. The fixed seed repeats the same damage on each run, so a failing round
// can be reproduced.
TEST(MozLz4Test, SurvivesRandomDamage) {
    const QByteArray good = mozLz4(sampleJson);
    std::mt19937 random(42);
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = good;
        // Positions may coincide and a new value may equal the old one, so up to three bytes
        // change.
        for (int flips = 0; flips < 3; ++flips)
            damaged[qsizetype(random() % damaged.size())] = char(random());
        // Rounds 0, 3, 6 and so on also lose their tail. The new length is between 0 and size - 1,
        // so the file always gets shorter and may become empty. Cutting comes after the byte
        // changes, which need a size above zero for their modulo.
        if (round % 3 == 0)
            damaged.truncate(qsizetype(random() % damaged.size()));
        (void)FirefoxSession::selectedTabURLsFromFile(damaged);
    }
}

struct FirefoxCase {
    const char* name;
    QByteArray json;
    std::optional<QStringList> urls;
};

class FirefoxSessionTest : public testing::TestWithParam<FirefoxCase> {};

// One URL is expected per window that has a usable tab, in the order of the windows array and with
// duplicates kept.
TEST_P(FirefoxSessionTest, ReadsTheSelectedTabsCurrentEntryPerWindow) {
    EXPECT_EQ(FirefoxSession::selectedTabURLs(GetParam().json), GetParam().urls);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, FirefoxSessionTest,
    testing::Values(
        FirefoxCase{"twoWindowsInOrder", sampleJson, QStringList{"https://a.example/", "https://b.example/"}},
        FirefoxCase{"duplicatesKept", firefoxSession({"https://a.example/", "https://a.example/"}),
                    QStringList{"https://a.example/", "https://a.example/"}},
        FirefoxCase{
            "noSelectedMeansFirstTab",
            R"({"windows":[{"tabs":[{"entries":[{"url":"https://1/"}],"index":1},{"entries":[{"url":"https://2/"}],"index":1}]}]})",
            QStringList{"https://1/"}},
        FirefoxCase{
            "noIndexMeansLastEntry",
            R"({"windows":[{"selected":1,"tabs":[{"entries":[{"url":"https://old/"},{"url":"https://new/"}]}]}]})",
            QStringList{"https://new/"}},
        FirefoxCase{
            "indicesClamped",
            R"({"windows":[{"selected":9,"tabs":[{"entries":[{"url":"https://x/"},{"url":"https://y/"}],"index":7}]},)"
            R"({"selected":0,"tabs":[{"entries":[{"url":"https://z/"}],"index":-3}]}]})",
            QStringList{"https://y/", "https://z/"}},
        FirefoxCase{
            "windowsWithoutTabsOrEntriesSkipped",
            R"({"windows":[{"tabs":[]},{"tabs":[{"entries":[]}]},{"tabs":[{"entries":[{"url":"https://k/"}]}]}]})",
            QStringList{"https://k/"}},
        FirefoxCase{"closedWindowsIgnored",
                    R"({"windows":[],"_closedWindows":[{"tabs":[{"entries":[{"url":"https://gone/"}]}]}]})",
                    QStringList{}},
        FirefoxCase{"lineBreakInURLDropped",
                    R"({"windows":[{"tabs":[{"entries":[{"url":"https://a/\nhttps://b/"}]}]}]})",
                    QStringList{}},
        FirefoxCase{"wrongTypesTolerated",
                    R"({"windows":[7,{"tabs":"x"},{"tabs":[{"entries":[{"url":5}]}]}]})", QStringList{}},
        FirefoxCase{"notJson", "mozLz40", std::nullopt},
        FirefoxCase{"noWindows", R"({"version":1})", std::nullopt},
        FirefoxCase{"arrayAtTop", "[1,2]", std::nullopt}),
    CaseName());

// GoogleTest puts the instantiation's prefix before the parameterized suite's name, so this plain
// test can use the same suite name without a clash.
TEST(FirefoxSessionTest, ReadsAMozLz4File) {
    EXPECT_EQ(FirefoxSession::selectedTabURLsFromFile(mozLz4(sampleJson)),
              (QStringList{"https://a.example/", "https://b.example/"}));
    // Plain JSON is refused here for want of the magic bytes, although selectedTabURLs reads the
    // same text.
    EXPECT_EQ(FirefoxSession::selectedTabURLsFromFile(sampleJson), std::nullopt);
}

// The order of directories matters: the first is the strongest candidate for the default profile.
struct ProfilesCase {
    const char* name;
    QByteArray ini;
    QStringList directories;
};

class FirefoxProfilesTest : public testing::TestWithParam<ProfilesCase> {};

// The second argument is the folder that relative Path values are joined to; an absolute path, as
// in the absolutePath case, is returned unchanged.
TEST_P(FirefoxProfilesTest, FindsTheDefaultProfile) {
    EXPECT_EQ(FirefoxProfiles::defaultProfileDirectories(GetParam().ini,
                                                         QStringLiteral("/home/u/.mozilla/firefox")),
              GetParam().directories);
}

// An install section's Default comes before a profile marked Default=1, and a folder named by both
// is listed once. Without either, a single profile is taken, but among several none is guessed and
// the list stays empty. A missing IsRelative counts as relative. The garbage case passes its
// length because its first byte is zero, which would otherwise end the string at once.
INSTANTIATE_TEST_SUITE_P(
    Files, FirefoxProfilesTest,
    testing::Values(
        ProfilesCase{
            "installSectionFirst",
            "[Profile1]\nName=default\nIsRelative=1\nPath=abc.default\nDefault=1\n\n"
            "[Profile0]\nName=default-release\nIsRelative=1\nPath=xyz.default-release\n\n"
            "[Install4F96D1932A9F858E]\nDefault=xyz.default-release\nLocked=1\n\n[General]\nVersion=2\n",
            {"/home/u/.mozilla/firefox/xyz.default-release", "/home/u/.mozilla/firefox/abc.default"}},
        ProfilesCase{"defaultMarked",
                     "[Profile0]\nPath=one\n[Profile1]\nPath=two\nDefault=1\n",
                     {"/home/u/.mozilla/firefox/two"}},
        ProfilesCase{"onlyProfile",
                     "[General]\nStartWithLastProfile=1\n[Profile0]\nPath=solo\n",
                     {"/home/u/.mozilla/firefox/solo"}},
        ProfilesCase{"absolutePath", "[Profile0]\nIsRelative=0\nPath=/data/ff\nDefault=1\n", {"/data/ff"}},
        ProfilesCase{"crlfAndSpaces",
                     "[Profile0]\r\nPath = spaced \r\nDefault=1\r\n",
                     {"/home/u/.mozilla/firefox/spaced"}},
        // Firefox's reader knows no escapes: a backslash is part of the folder's name.
        ProfilesCase{
            "backslashKept", "[Profile0]\nPath=a\\sb\nDefault=1\n", {"/home/u/.mozilla/firefox/a\\sb"}},
        ProfilesCase{"noDefaultAmongSeveral", "[Profile0]\nPath=a\n[Profile1]\nPath=b\n", {}},
        ProfilesCase{"duplicatesOnce",
                     "[Install1]\nDefault=p\n[Install2]\nDefault=p\n[Profile0]\nPath=p\nDefault=1\n",
                     {"/home/u/.mozilla/firefox/p"}},
        ProfilesCase{"garbage", QByteArray("\x00\xff[=\n==\n[", 10), {}}),
    CaseName());

// In window 4, tab 11 has position 0 although tab 10 is written first, so selectedTab(4, 0) must
// pick tab 11 by its position and not by the order of writing. Its navigation 1 is the selected
// one. Window 9 names neither a selected tab nor a selected navigation and falls back to its only
// one.
TEST(ChromiumSessionTest, SelectedTabOfEachNormalWindowOldestWindowFirst) {
    SnssWriter file;
    // Window 9 is created after window 4 but written first.
    file.windowType(9)
        .tabWindow(9, 30)
        .tabIndex(30, 0)
        .navigation(30, 0, "https://nine.example/")
        .windowType(4)
        .tabWindow(4, 10)
        .tabIndex(10, 1)
        .navigation(10, 0, "https://first-tab.example/")
        .tabWindow(4, 11)
        .tabIndex(11, 0)
        .navigation(11, 0, "https://selected-before.example/")
        .navigation(11, 1, "https://selected.example/")
        .selectedNavigation(11, 1)
        .selectedTab(4, 0)
        .marker();
    // Windows come out by ascending id, 4 before 9, whatever their order in the file.
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()),
              (QStringList{"https://selected.example/", "https://nine.example/"}));
}

// The marker ends the initial state, and later commands change it. Tab 1 moves on to navigation 1.
// Windows 2 and 3 share their number with their only tab, and after the two close commands neither
// has anything left to report.
TEST(ChromiumSessionTest, IncrementalCommandsAfterTheMarkerApply) {
    SnssWriter file;
    file.simpleWindow(1, 1, "https://start.example/").simpleWindow(2, 2, "https://closing.example/").marker();
    file.navigation(1, 1, "https://next.example/").selectedNavigation(1, 1);
    file.closed(17, 2);
    file.simpleWindow(3, 3, "https://new.example/").closed(16, 3);
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()), QStringList{"https://next.example/"});
}

TEST(ChromiumSessionTest, PruningRenumbersNavigations) {
    SnssWriter file;
    file.simpleWindow(1, 1, "https://0.example/")
        .navigation(1, 1, "https://1.example/")
        .navigation(1, 2, "https://2.example/")
        .navigation(1, 3, "https://3.example/")
        .selectedNavigation(1, 3)
        .ints(24, {1, 1, 2}) // navigations 1 and 2 removed: 3 becomes 1
        .marker();
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()), QStringList{"https://3.example/"});

    // Command 5 carries the tab and the first index to drop. Here that is the current navigation
    // itself, so the selection steps back from 1 to 0.
    SnssWriter back;
    back.simpleWindow(1, 1, "https://0.example/")
        .navigation(1, 1, "https://1.example/")
        .selectedNavigation(1, 1)
        .ints(5, {1, 1}) // everything from 1 on removed: the current one falls back to the last kept
        .marker();
    EXPECT_EQ(ChromiumSession::selectedTabURLs(back.data()), QStringList{"https://0.example/"});
}

// The second windowType for window 2 overrides the one simpleWindow wrote. Window 3 has a tab and
// a URL but no windowType command, and that alone keeps it out of the result.
TEST(ChromiumSessionTest, SkipsPopupsAndWindowsOfUnknownType) {
    SnssWriter file;
    file.simpleWindow(1, 1, "https://normal.example/")
        .simpleWindow(2, 2, "https://popup.example/")
        .windowType(2, 1)
        .tabWindow(3, 3)
        .navigation(3, 0, "https://untyped.example/")
        .marker();
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()), QStringList{"https://normal.example/"});
}

// The same commands without a marker are refused in the writer's default version, as the
// markerMissing case shows.
TEST(ChromiumSessionTest, VersionOneNeedsNoMarker) {
    SnssWriter file(1);
    file.simpleWindow(1, 1, "https://old.example/");
    EXPECT_EQ(ChromiumSession::selectedTabURLs(file.data()), QStringList{"https://old.example/"});
}

struct ChromiumDamageCase {
    const char* name;
    QByteArray file;
    std::optional<QStringList> urls;
};

class ChromiumDamageTest : public testing::TestWithParam<ChromiumDamageCase> {};

// A bad header or a missing marker refuses the file, but damage after the marker only ends the
// replay and keeps the state reached so far.
TEST_P(ChromiumDamageTest, KeepsWhatWasReadBeforeTheDamage) {
    EXPECT_EQ(ChromiumSession::selectedTabURLs(GetParam().file), GetParam().urls);
}

QByteArray good() {
    return SnssWriter().simpleWindow(1, 1, "https://a.example/").marker().data();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChromiumDamageTest,
    testing::Values(
        ChromiumDamageCase{"empty", QByteArray(), std::nullopt},
        ChromiumDamageCase{"wrongSignature", withByte(good(), 0, 'X'), std::nullopt},
        ChromiumDamageCase{"encryptedVersion", SnssWriter(2).simpleWindow(1, 1, "https://a/").data(),
                           std::nullopt},
        ChromiumDamageCase{"encryptedVersion5",
                           SnssWriter(5).simpleWindow(1, 1, "https://a/").marker().data(), std::nullopt},
        ChromiumDamageCase{"markerMissing", SnssWriter().simpleWindow(1, 1, "https://a/").data(),
                           std::nullopt},
        ChromiumDamageCase{"truncatedTail",
                           truncated(good() + SnssWriter(1).navigation(1, 1, "https://b/").data().mid(8), 3),
                           QStringList{"https://a.example/"}},
        ChromiumDamageCase{"shortPayloadStopsReplay",
                           SnssWriter()
                               .simpleWindow(1, 1, "https://a/")
                               .marker()
                               .command(7, "xy")
                               .selectedNavigation(1, 5)
                               .simpleWindow(2, 2, "https://b/")
                               .data(),
                           QStringList{"https://a/"}},
        ChromiumDamageCase{
            "urlLengthBeyondPayload",
            SnssWriter()
                .simpleWindow(1, 1, "https://a/")
                .marker()
                .command(6, littleEndian32(12) + littleEndian32(1) + littleEndian32(0) + littleEndian32(999))
                .data(),
            QStringList{"https://a/"}},
        ChromiumDamageCase{"pickleSizeBeyondPayload",
                           SnssWriter()
                               .simpleWindow(1, 1, "https://a/")
                               .marker()
                               .command(6, littleEndian32(4000) + littleEndian32(1))
                               .data(),
                           QStringList{"https://a/"}},
        ChromiumDamageCase{"zeroSizedCommand",
                           good() + QByteArray(2, '\0') +
                               SnssWriter(1).simpleWindow(2, 2, "https://b/").data().mid(8),
                           QStringList{"https://a.example/"}}),
    CaseName());

TEST(ChromiumSessionTest, SurvivesRandomDamage) {
    SnssWriter writer;
    // Each window also gets a prune that removes navigation 0, so damage can land in prune
    // commands as well as in URLs.
    for (int i = 1; i < 20; ++i)
        writer.simpleWindow(i, i, "https://example.com/" + QByteArray::number(i)).ints(24, {i, 0, 1});
    const QByteArray original = writer.marker().data();
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = original;
        // Offsets start at 8 to leave the header intact; a broken signature or version would be
        // refused at once and the replay would hardly be exercised.
        for (int flips = 0; flips < 4; ++flips)
            damaged[qsizetype(8 + random() % (damaged.size() - 8))] = char(random());
        (void)ChromiumSession::selectedTabURLs(damaged);
    }
}

} // namespace
} // namespace pellory::test
