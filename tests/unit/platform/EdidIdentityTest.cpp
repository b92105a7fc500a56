/*
 * Checks that parseEdidIdentity() reads manufacturer, model and serial number from the EDID bytes
 * of a monitor. Helpers build a 128-byte block and put text into its four descriptor slots; a
 * temporary vendor list turns the three-letter id into a name. Several blocks are parsed under
 * both text rules, which differ in how they treat line feeds and surrounding spaces. A block that
 * is too short or lacks the header gives no value.
 */
#include "platform/EdidIdentity.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pellory {
namespace {

// Four descriptors of 18 bytes from offset 54 end at 126, leaving the last two bytes of the block.
constexpr int firstDescriptor = 0x36;
constexpr int descriptorSize = 18;

// A base EDID block: the header, PNP ID "DEL", the numeric serial 0x01020304 and four detailed
// timings (non-zero leading bytes) that carry no text.
QByteArray baseBlock() {
    // The checksum byte is left at zero, so these blocks suit only a parser that does not verify
    // it.
    QByteArray edid(128, '\0');
    const char header[] = {0x00,       char(0xff), char(0xff), char(0xff),
                           char(0xff), char(0xff), char(0xff), 0x00};
    edid.replace(0, 8, QByteArray(header, 8));
    edid[8] = char(0x10); // 0 00100 00101 01100: D E L
    edid[9] = char(0xac);
    // The serial is stored with its lowest byte first: 04 03 02 01 reads as 0x01020304, which is
    // 16909060 in the expected results.
    edid[12] = 0x04;
    edid[13] = 0x03;
    edid[14] = 0x02;
    edid[15] = 0x01;
    for (int i = 0; i < 4; ++i)
        edid[firstDescriptor + i * descriptorSize] = 0x01;
    return edid;
}

// Turns a slot from 0 to 3 into a text descriptor. Clearing it first removes the non-zero timing
// byte, the tag goes to byte 3, and the text fills bytes 5 to 17. Slot 2, for example, starts at
// 54 + 2 * 18 = 90. The text may have at most 13 bytes.
void putText(QByteArray& edid, int slot, quint8 tag, const QByteArray& text) {
    const int offset = firstDescriptor + slot * descriptorSize;
    edid.replace(offset, descriptorSize, QByteArray(descriptorSize, '\0'));
    edid[offset + 3] = char(tag);
    QByteArray padded = text;
    padded.append(13 - text.size(), ' ');
    edid.replace(offset + 5, 13, padded);
}

QByteArray nameAndSerial() {
    QByteArray edid = baseBlock();
    putText(edid, 1, 0xfc, "DELL U2415\n");
    putText(edid, 2, 0xff, "7MT0184\n");
    return edid;
}

QByteArray fullLengthName() {
    QByteArray edid = baseBlock();
    // Thirteen letters fill the field, leaving room for neither a line feed nor padding.
    putText(edid, 3, 0xfc, "ABCDEFGHIJKLM");
    return edid;
}

QByteArray unprintableName() {
    QByteArray edid = baseBlock();
    // The literal is split because B is a hexadecimal digit and would otherwise become part of the
    // \x01 escape.
    putText(edid, 0, 0xfc,
            QByteArray("A\x01"
                       "B\xe9"));
    return edid;
}

// The leading space and the carriage return make the two text rules give different results.
QByteArray crlfName() {
    QByteArray edid = baseBlock();
    putText(edid, 0, 0xfc, " Wide\r\n");
    return edid;
}

struct Case {
    const char* name;
    // A function rather than the bytes, so the block is built when its test runs.
    std::function<QByteArray()> edid;
    std::optional<EdidIdentity> expected;
    EdidTextRule rule = EdidTextRule::LineFeedAsDash;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class EdidIdentityTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        database = dir.filePath(QStringLiteral("pnp.ids"));
        // Closed when SetUp() returns, which writes the buffered text out before the parser opens
        // the file.
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A name that holds another id, and a last line without its line feed.
        file.write("# comment\nDEK\tDelta Electronics\nDEM\tSold as DEL\tby DEM\nDEL\tDell Inc.\nXYZ\t\n"
                   "ABC\tLast Vendor");
    }
    QTemporaryDir dir;
    QString database;
};

TEST_P(EdidIdentityTest, ReadsAsQtDoes) {
    const auto actual = parseEdidIdentity(GetParam().edid(), GetParam().rule, database);
    const auto& expected = GetParam().expected;
    // Ends the test when only one side has a value, so the dereferences below are valid.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(actual->manufacturer, expected->manufacturer);
    EXPECT_EQ(actual->model, expected->model);
    EXPECT_EQ(actual->serialNumber, expected->serialNumber);
}

// Without a serial descriptor the numeric serial is used. For the unprintable name, the four
// characters A-B- plus nine padding spaces make up the 13 bytes that the newer rule keeps. For "
// Wide\r\n" the older rule turns both control characters into dashes and trims, while the newer
// one stops at the line feed and keeps the leading space.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EdidIdentityTest,
    ::testing::Values(
        Case{"NumericSerialOnly", baseBlock, EdidIdentity{"Dell Inc.", "", "16909060"}},
        // Qt 6.4 turns the line feed that ends a text into a dash; Qt 6.8 ends the text there.
        Case{"NameAndSerialDescriptors", nameAndSerial, EdidIdentity{"Dell Inc.", "DELL U2415-", "7MT0184-"}},
        Case{"NameAndSerialDescriptorsEndingAtLineFeed", nameAndSerial,
             EdidIdentity{"Dell Inc.", "DELL U2415", "7MT0184"}, EdidTextRule::EndAtLineFeed},
        Case{"FullLengthNameHasNoLineFeed", fullLengthName,
             EdidIdentity{"Dell Inc.", "ABCDEFGHIJKLM", "16909060"}},
        Case{"FullLengthNameEndingAtLineFeed", fullLengthName,
             EdidIdentity{"Dell Inc.", "ABCDEFGHIJKLM", "16909060"}, EdidTextRule::EndAtLineFeed},
        // Spaces are trimmed only under the older rule; under the newer one the padding of a text
        // without a line feed stays.
        Case{"UnprintableBytesBecomeDashes", unprintableName, EdidIdentity{"Dell Inc.", "A-B-", "16909060"}},
        Case{"UnprintableBytesBecomeDashesUntrimmed", unprintableName,
             EdidIdentity{"Dell Inc.", "A-B-         ", "16909060"}, EdidTextRule::EndAtLineFeed},
        Case{"CarriageReturnAndLineFeed", crlfName, EdidIdentity{"Dell Inc.", "Wide--", "16909060"}},
        Case{"CarriageReturnBeforeTheLineFeed", crlfName, EdidIdentity{"Dell Inc.", " Wide-", "16909060"},
             EdidTextRule::EndAtLineFeed},
        Case{"ZeroSerialIsNone",
             [] {
                 QByteArray edid = baseBlock();
                 // Four zero bytes mean that there is no serial, so the result is empty and not
                 // the text 0.
                 edid.replace(12, 4, QByteArray(4, '\0'));
                 return edid;
             },
             EdidIdentity{"Dell Inc.", "", ""}},
        Case{"UnknownVendorKeepsItsPnpId",
             [] {
                 QByteArray edid = baseBlock();
                 edid[8] = char(0x63); // 0 11000 11001 11010: X Y Z, listed without a name
                 edid[9] = char(0x3a);
                 return edid;
             },
             EdidIdentity{"XYZ", "", "16909060"}},
        Case{"LastLineOfTheDatabase",
             [] {
                 QByteArray edid = baseBlock();
                 edid[8] = char(0x04); // 0 00001 00010 00011: A B C
                 edid[9] = char(0x43);
                 return edid;
             },
             EdidIdentity{"Last Vendor", "", "16909060"}},
        Case{"TooShort", [] { return baseBlock().left(127); }, std::nullopt},
        Case{"NoHeader",
             [] {
                 QByteArray edid = baseBlock();
                 // Damages one header byte and keeps the length, so only the header check can
                 // reject the block.
                 edid[1] = 0x00;
                 return edid;
             },
             std::nullopt},
        Case{"Empty", [] { return QByteArray(); }, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// An unreadable vendor list is no error: the block is still parsed, and the three-letter id stands
// in for the name.
TEST(EdidVendorDatabase, MissingFileFallsBackToThePnpId) {
    const auto identity =
        parseEdidIdentity(baseBlock(), EdidTextRule::LineFeedAsDash, QStringLiteral("/nonexistent/pnp.ids"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->manufacturer, QStringLiteral("DEL"));
}

} // namespace
} // namespace pellory
