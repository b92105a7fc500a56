/*
 * Checks that requests and replies survive encoding, framing and reading back, and that malformed
 * input is refused. encode() makes a payload, frame() puts a four-byte length before it, and
 * FrameReader cuts the byte stream back into payloads for the decode functions. An oversized
 * length is caught by the reader, which then stays failed; bad JSON or field values are caught by
 * the decoders, which return nullopt. A reply can also travel as a header frame followed by its
 * stdout as raw bytes.
 */
#include "app/channel/CommandProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using namespace CommandProtocol;

TEST(CommandProtocolTest, RequestAndReplySurviveTheirFrames) {
    const Request request{{"restore", "Désk \"2\"\n", "--behavior", "layout"}};
    const Reply reply{1, "out ü\n", "Restore failed. Accessibility…\n"};
    FrameReader reader;
    const QByteArray stream = frame(encode(request)) + frame(encode(reply));
    // Byte by byte: a frame may arrive in any number of pieces.
    std::vector<QByteArray> payloads;
    for (char byte : stream) {
        reader.append(QByteArray(1, byte));
        // next() yields nothing until a whole frame has arrived, so the two payloads appear only
        // at the last byte of their frames.
        while (std::optional<QByteArray> payload = reader.next())
            payloads.push_back(*payload);
    }
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(decodeRequest(payloads[0]), request);
    EXPECT_EQ(decodeReply(payloads[1]), reply);
    EXPECT_FALSE(reader.failed());
}

// A command of this version asks for its output raw; an older one (and its instance) knows only the JSON form.
TEST(CommandProtocolTest, RawOutputFollowsTheReplyFrameWhenAskedFor) {
    const Request asking{{"list", "--json"}, true};
    EXPECT_EQ(decodeRequest(encode(asking)), asking);
    EXPECT_EQ(decodeRequest(encode(Request{{"list"}}))->rawOutput, false);

    // The length is given because the data holds a NUL, where a plain literal would stop after
    // four bytes. 0xff is not valid UTF-8, so a JSON string could not carry these bytes unchanged.
    const Reply reply{0, QByteArray("[\n\"\xff\x00 raw\"\n]\n", 13), "note\n"};
    FrameReader reader;
    reader.append(replyStream(reply, true));
    const std::optional<QByteArray> payload = reader.next();
    ASSERT_TRUE(payload);
    const std::optional<ReplyHeader> header = decodeReplyHeader(*payload);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->rawOutputBytes, reply.out.size());
    EXPECT_EQ(header->reply.err, reply.err);
    // The 13 output bytes have no length prefix of their own, so they are taken after next() has
    // removed the header frame.
    EXPECT_EQ(reader.takeRest(), reply.out);
    // Not a whole reply by itself.
    EXPECT_EQ(decodeReply(*payload), std::nullopt);

    FrameReader old;
    old.append(replyStream(Reply{0, "text\n", {}}, false));
    EXPECT_EQ(decodeReply(*old.next()), (Reply{0, "text\n", {}}));
}

TEST(CommandProtocolTest, NoArgumentsIsAHandover) {
    EXPECT_EQ(decodeRequest(encode(Request{})), Request{});
}

TEST(CommandProtocolTest, OversizedFrameStopsTheReader) {
    FrameReader reader;
    QByteArray header(4, '\0');
    // With the last byte set as well, the length is 0x01000001, or 16777217: one more than 16 MiB.
    header[0] = '\x01'; // 16 MiB and more
    header[3] = '\x01';
    reader.append(header + QByteArray(10, 'x'));
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_TRUE(reader.failed());
    // Failure is final: after a refused length the start of the next frame is unknown, so even a
    // well-formed one must yield nothing.
    reader.append(frame(encode(Request{{"list"}})));
    EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(CommandProtocolTest, PrefixOverTheCapFailsBeforeAnyPayloadArrives) {
    FrameReader reader(100);
    // left(4) keeps just the length prefix. A length of 100 equals the cap and passes; 101 fails
    // inside append(), before next() is called, and leaves nothing buffered.
    reader.append(frame(QByteArray(100, 'x')).left(4));
    EXPECT_FALSE(reader.failed());
    FrameReader small(100);
    small.append(frame(QByteArray(101, 'x')).left(4));
    EXPECT_TRUE(small.failed());
    EXPECT_EQ(small.buffered(), 0);
}

struct BadPayload {
    const char* name;
    const char* json;
    bool request; ///< decoded as a request (else as a reply)
};

std::ostream& operator<<(std::ostream& os, const BadPayload& c) {
    return os << c.name;
}

class CommandProtocolRejectsTest : public ::testing::TestWithParam<BadPayload> {};

TEST_P(CommandProtocolRejectsTest, Payload) {
    const BadPayload& c = GetParam();
    // Replies go through decodeReplyHeader() because decodeReply() refuses a raw-output header
    // even when it is valid, so the stdoutBytes rows would prove nothing there.
    if (c.request)
        EXPECT_EQ(decodeRequest(c.json), std::nullopt);
    else
        EXPECT_EQ(decodeReplyHeader(c.json), std::nullopt);
}

// The statuses -1 and 256 lie just outside the range of one byte.
const BadPayload badPayloads[] = {
    {"NotJson", "restore Desk", true},
    {"Array", "[\"list\"]", true},
    {"NoVersion", R"({"arguments":["list"]})", true},
    {"OtherVersion", R"({"version":2,"arguments":["list"]})", true},
    {"ArgumentsNotArray", R"({"version":1,"arguments":"list"})", true},
    {"ArgumentNotString", R"({"version":1,"arguments":["restore",1]})", true},
    {"ReplyWithoutStatus", R"({"version":1,"stdout":"","stderr":""})", false},
    {"FractionalStatus", R"({"version":1,"status":0.5,"stdout":"","stderr":""})", false},
    {"NegativeStatus", R"({"version":1,"status":-1,"stdout":"","stderr":""})", false},
    {"HugeStatus", R"({"version":1,"status":256,"stdout":"","stderr":""})", false},
    {"OutputNotText", R"({"version":1,"status":0,"stdout":5,"stderr":""})", false},
    {"RawOutputNegative", R"({"version":1,"status":0,"stdoutBytes":-1,"stderr":""})", false},
    {"RawOutputFractional", R"({"version":1,"status":0,"stdoutBytes":1.5,"stderr":""})", false},
    {"RawOutputBeyondTheBound", R"({"version":1,"status":0,"stdoutBytes":2e9,"stderr":""})", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandProtocolRejectsTest, ::testing::ValuesIn(badPayloads),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
