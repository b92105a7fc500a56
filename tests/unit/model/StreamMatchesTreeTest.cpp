// states.json is read and written as a stream; before, it went through Qt's
// JSON tree. Nothing a user can see may differ: for every document the two
// readers agree on the workspaces or on the fault and its message, and the two
// writers agree byte for byte.
#include "model/WorkspaceJson.h"
#include "tests/fakes/SampleWorkspaces.h"
#include "tests/reference/SameStates.h"
#include "tests/reference/TreeStatesJson.h"
#include "tests/unit/model/JsonEdit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace pellory::test {
namespace {

/** Reads `document` both ways; a failure names where they part. */
::testing::AssertionResult readsAlike(const QByteArray& document) {
    // Each reader gets its own error string, so a message left by one cannot hide that the other
    // left none.
    QString error;
    QString treeError;
    const auto states = WorkspaceJson::decodeStates(document, &error);
    const auto treeStates = TreeStatesJson::decodeStates(document, &treeError);
    // The messages are compared even when both readers succeed, so a reader that returns
    // workspaces and also sets an error fails here.
    if (states.has_value() != treeStates.has_value() || error != treeError)
        return ::testing::AssertionFailure() << "stream: " << (states ? "read" : error.toStdString())
                                             << "\ntree:   " << (treeStates ? "read" : treeError.toStdString());
    // Past the check above both results are present or both are absent, so testing `states` covers
    // the dereference of `treeStates` as well.
    if (states && !sameStates(*states, *treeStates, document))
        return ::testing::AssertionFailure() << "the workspaces read differ";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult writesAlike(const std::vector<WorkspaceState>& states) {
    // Both writers get the same list, and the comparison is on raw bytes, so key order,
    // indentation and number format count as well as content.
    const QByteArray stream = WorkspaceJson::encodeStates(states);
    const QByteArray tree = TreeStatesJson::encodeStates(states);
    if (stream == tree)
        return ::testing::AssertionSuccess();
    qsizetype at = 0;
    // The length tests come first, so neither array is read past its end. If one output is a
    // prefix of the other, the loop stops at the shorter length.
    while (at < stream.size() && at < tree.size() && stream[at] == tree[at])
        ++at;
    // Shows up to 40 bytes on either side of the difference. Near the start the position goes
    // negative and mid() cuts the excess: for a difference at byte 10, mid(-30, 80) yields bytes 0
    // to 49.
    return ::testing::AssertionFailure() << "first difference at byte " << at << ":\nstream: "
                                         << stream.mid(at - 40, 80).toStdString()
                                         << "\ntree:   " << tree.mid(at - 40, 80).toStdString();
}

// Built with the tree writer, so the input of the reading tests does not depend on the stream
// writer. The array holds one workspace, which is why paths into it begin with "0".
QJsonArray sampleDocument() {
    return QJsonDocument::fromJson(TreeStatesJson::encodeStates({sampleWorkspace("Desk", 2)})).array();
}

/** Every member and element path of `value`, slash-separated as editJson takes them. */
void collectPaths(const QJsonValue& value, const QString& path, QStringList& paths) {
    // The root has an empty path and is left out, so the edits never replace the document's outer
    // array itself.
    if (!path.isEmpty())
        paths.push_back(path);
    // The root adds no leading slash: the first workspace is "0" and its name is "0/name".
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
    // A container is listed before its members, so a parent's path always comes ahead of the paths
    // below it. The test with two faults draws its pairs in this order.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            collectPaths(array.at(i), prefix + QString::number(i), paths);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // QJsonObject iterates in key order, which keeps the list of paths the same from run to
        // run.
        for (auto member = object.begin(); member != object.end(); ++member)
            collectPaths(member.value(), prefix + member.key(), paths);
    }
}

// Applies the edits in order, each to the result of the one before, so a later path is looked up
// in the already changed document. An empty replacement removes the value.
QByteArray withEdits(const QJsonArray& root, const std::vector<std::pair<QString, std::optional<QJsonValue>>>& edits) {
    QJsonValue value = root;
    for (const auto& [path, replacement] : edits)
        value = editJson(value, path, replacement);
    return QJsonDocument(value.toArray()).toJson();
}

// Whatever one value of the file holds instead, or when it is gone.
const std::vector<std::optional<QJsonValue>> replacements = {
    std::nullopt, QJsonValue::Null, QJsonValue(true), QJsonValue(-1), QJsonValue(2.5), QJsonValue(4294967296.0),
    QJsonValue("text"), QJsonValue("2024-05-01T09:30:00Z"), QJsonValue("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"),
    QJsonArray{}, QJsonArray{1}, QJsonObject{}, QJsonObject{{"x", 1}}};

// Crosses each path with the 13 replacements. The failure text names the path and the replacement,
// which is enough to rebuild the document by hand.
TEST(StreamMatchesTreeTest, EveryValueReplacedOrRemoved) {
    const QJsonArray document = sampleDocument();
    QStringList paths;
    collectPaths(document, QString(), paths);
    // Guards against an empty or shrunken sample, with which the loops would pass while checking
    // little. At 51 paths, the minimum, 663 documents are read.
    ASSERT_GT(paths.size(), 50);
    for (const QString& path : paths) {
        for (const auto& replacement : replacements)
            EXPECT_TRUE(readsAlike(withEdits(document, {{path, replacement}})))
                << path.toStdString() << " = "
                << (replacement ? QJsonDocument(QJsonArray{*replacement}).toJson(QJsonDocument::Compact).toStdString()
                                : "(removed)");
    }
}

// Two faults: the one the reader checks first is reported, wherever each sits in the file.
TEST(StreamMatchesTreeTest, TwoFaultsAreReportedInTheOrderTheFieldsAreChecked) {
    // The first path is overwritten with true and the second removed. Both readers must then pick
    // the same fault to report, because readsAlike compares the messages too.
    const QJsonArray document = sampleDocument();
    QStringList paths;
    collectPaths(document, QString(), paths);
    for (qsizetype i = 0; i < paths.size(); i += 3) {
        // The strides of 3 and 5 thin out a number of pairs that grows with the square of the path
        // count. For i = 0 the partners are 1, 6, 11 and so on; starting at i + 1 avoids pairing a
        // path with itself.
        for (qsizetype j = i + 1; j < paths.size(); j += 5) {
            const QByteArray twice = withEdits(document, {{paths[i], QJsonValue(true)}, {paths[j], std::nullopt}});
            EXPECT_TRUE(readsAlike(twice)) << paths[i].toStdString() << " and " << paths[j].toStdString();
        }
    }
}

// JSON that only one of nlohmann/json and Qt accepts, or reads to another value.
TEST(StreamMatchesTreeTest, JsonOnTheEdgeOfWhatTheReadersAccept) {
    // Compact output has no spaces around colons, which the text replacements below rely on to
    // find their targets.
    const QByteArray base = QJsonDocument(sampleDocument()).toJson(QJsonDocument::Compact);
    const QByteArray name = "\"name\":\"Desk\"";
    // replace() leaves the bytes unchanged when the text is absent, and the name cases would then
    // all read the plain sample.
    ASSERT_TRUE(base.contains(name));
    // replace() edits in place, so it works on a copy and `base` stays intact for the next case.
    const auto withName = [&](const QByteArray& member) { return QByteArray(base).replace(name, member); };
    // Texts with an embedded NUL are given an explicit length, since conversion from a plain
    // literal stops at the first NUL. The "order" cases probe number limits: 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, 18446744073709551617 is 2^64 + 1, beyond 64-bit
    // integers, 1e-400 underflows and 1e400 overflows a double. For "x", 5e-324 is the smallest
    // positive double, and 01 breaks JSON's rule against leading zeros.
    const QByteArray documents[] = {
        "", " ", "[]", "[ ]", "{}", "5", "\"x\"", "null", "[1]", "[{}]", "[null]", "[[]]", "[", "]", "[1,]",
        "\xEF\xBB\xBF[]", "[] x", "[]\n\n", "[\"\xff\"]", QByteArray("[]\0", 3), QByteArray("[\"\0\"]", 5), "[/* */]",
        withName("\"name\":\"a\tb\""),               // a raw control character
        withName("\"name\":\"a\\ud800b\""),          // a lone surrogate
        withName("\"name\":\"\\udc00\""),            // a lone low surrogate
        withName("\"name\":\"\\ud83d\\ude00\""),     // a pair
        withName("\"name\":\"\\u0000\""),            // NUL
        withName("\"name\":\"\xed\xa0\x80\""),       // a surrogate in UTF-8
        withName("\"name\":\"\xef\xbf\xbe\""),       // a noncharacter
        withName("\"name\":\"\xc0\x80\""),           // overlong
        withName("\"name\":5,\"name\":\"Desk\""),    // the last of two wins
        withName("\"name\":\"Desk\",\"name\":null"), // null counts as missing
        withName("\"na\\u006de\":\"Desk\""),         // an escaped key
        withName("\"name\":\"Desk\",\"extra\":[[[[{\"a\":[1,{}]}]]]]"),
        QByteArray(base).replace("\"order\":0", "\"order\":1."),
        QByteArray(base).replace("\"order\":0", "\"order\":-.5"),
        QByteArray(base).replace("\"order\":0", "\"order\":-0"),
        QByteArray(base).replace("\"order\":0", "\"order\":1e-400"),
        QByteArray(base).replace("\"order\":0", "\"order\":0e-400"),
        QByteArray(base).replace("\"order\":0", "\"order\":1e400"),
        QByteArray(base).replace("\"order\":0", "\"order\":9007199254740993"),
        QByteArray(base).replace("\"order\":0", "\"order\":18446744073709551617"),
        QByteArray(base).replace("\"x\":11.5", "\"x\":5e-324"),
        QByteArray(base).replace("\"x\":11.5", "\"x\":-0.0"),
        QByteArray(base).replace("\"x\":11.5", "\"x\":1E2"),
        QByteArray(base).replace("\"x\":11.5", "\"x\":01"),
    };
    for (const QByteArray& document : documents)
        EXPECT_TRUE(readsAlike(document)) << document.left(200).toStdString();

    // The brackets sit inside the outer array and the workspace object, so the real nesting is two
    // levels more than `depth`: 1023 brackets nest 1025 deep. An unknown key carries them, so only
    // the parsers' handling of depth is at stake.
    for (int depth : {1023, 1024, 1025, 5000}) {
        const QByteArray deep = withName("\"name\":\"Desk\",\"extra\":" + QByteArray(depth, '[') + QByteArray(depth, ']'));
        EXPECT_TRUE(readsAlike(deep)) << depth;
    }
}

TEST(StreamMatchesTreeTest, TextsAndNumbersAreWrittenAlike) {
    // One workspace is reused throughout: push_back stores a copy, so later changes leave earlier
    // entries alone. The values set last in one loop stay in place for the next.
    WorkspaceState state = sampleWorkspace("Desk", 1);
    std::vector<WorkspaceState> states;
    const QString texts[] = {QString(),
                             QStringLiteral("plain"),
                             QStringLiteral("\"quoted\" \\ back/slash"),
                             QString::fromUtf16(u"\x01\x08\x09\x0a\x0c\x0d\x1f\x7f\x80\u00e9\u2028\uffff"),
                             QString::fromUtf16(u"emoji \U0001F600 and a lone \xd800 high and \xdc00 low"),
                             QString(QChar(0xd800)) + QChar(0xd800) + QChar(0xdc00)};
    // The same text goes into a workspace field, a window field and a list of strings, so escaping
    // is compared at several levels of the document.
    for (const QString& text : texts) {
        state.name = text;
        state.notes = text;
        state.windows[0].title = text;
        state.launches[0].urls = {text, text};
        states.push_back(state);
    }
    // The values straddle points where number formatting may switch: whole or fractional, plain or
    // exponent form, and both sides of 2^53, or 9007199254740992, past which doubles skip odd
    // integers. NaN and infinity have no JSON notation, so for them the writers need only agree
    // with each other.
    const double numbers[] = {0.0,
                              -0.0,
                              1,
                              -1,
                              0.1,
                              1.0 / 3.0,
                              100000,
                              1e5 + 0.5,
                              2e6,
                              1234567,
                              1e15,
                              1e16,
                              1e20,
                              1e21,
                              9007199254740992.0,
                              9007199254740994.0,
                              -9007199254740992.0,
                              -9007199254740994.0,
                              std::ldexp(1.0, 60),
                              9.2233720368547758e18,
                              1e-4,
                              1e-5,
                              0.001,
                              5e-324,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::lowest(),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (double number : numbers) {
        // The derived values add more shapes: a third of the range is lost when the largest double
        // is tripled to infinity, 5e-324 / 7 rounds to zero, and 1 / 7 needs many digits.
        state.windows[0].frame = {number, -number, number * 3, number / 7};
        state.displaySignature.displays[0].scaleFactor = number;
        states.push_back(state);
    }
    // The integer fields go to the ends of their types, where a detour through a narrower or
    // signed type would show. The largest display id is 4294967295.
    state.shortcutNumber = std::numeric_limits<int>::min();
    state.windows[0].order = std::numeric_limits<int>::max();
    state.windows[0].displayID = std::numeric_limits<quint32>::max();
    states.push_back(state);
    EXPECT_TRUE(writesAlike(states));
    // Compares the two readers with each other and not with `states`, since values such as NaN
    // cannot be expected to survive the trip.
    EXPECT_TRUE(readsAlike(WorkspaceJson::encodeStates(states)));
}

// 1,000 workspaces of 20 windows, the size the benchmarks read.
TEST(StreamMatchesTreeTest, ALargeListIsReadAndWrittenAlike) {
    std::vector<WorkspaceState> states;
    for (int i = 0; i < 1000; ++i)
        states.push_back(sampleWorkspace(QStringLiteral("Workspace %1").arg(i), 20));
    // The outputs are compared before the tree writer's document is used for reading, so a writing
    // fault is reported apart from a reading one.
    EXPECT_TRUE(writesAlike(states));
    const QByteArray document = TreeStatesJson::encodeStates(states);
    EXPECT_TRUE(readsAlike(document));
    // The one check in these tests against the original values: agreement between the two readers
    // alone would miss a mistake that both make.
    EXPECT_EQ(WorkspaceJson::decodeStates(document), states);
}

} // namespace
} // namespace pellory::test
