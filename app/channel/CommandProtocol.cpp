/*
 * Turns requests and replies into JSON payloads and back, and wraps payloads in length-prefixed
 * frames that FrameReader cuts out of a byte stream again. Decoding checks the version first, then
 * the fields, and gives nullopt on a mismatch. A reply carries its output either inside the JSON
 * or as raw bytes behind the frame. In the raw case the reader's rest must be taken after the
 * header frame, because another next() would read output as a length.
 */
#include "app/channel/CommandProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>

namespace pellory::CommandProtocol {

namespace {

// Must equal the size of the quint32 that frame() writes and FrameReader reads.
constexpr int headerSize = 4;

QByteArray toPayload(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> fromPayload(const QByteArray& payload) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    // A missing version yields an undefined value, which is unequal too, so such a payload is
    // refused.
    if (object.value(QStringLiteral("version")) != QJsonValue(version))
        return std::nullopt;
    return object;
}

} // namespace

QByteArray encode(const Request& request) {
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("arguments"), QJsonArray::fromStringList(request.arguments)}};
    // Left out when false; decodeRequest reads a missing key as false.
    if (request.rawOutput)
        object.insert(QStringLiteral("rawOutput"), true);
    return toPayload(object);
}

QByteArray encode(const Reply& reply) {
    // JSON holds text only: output that is not valid UTF-8 is altered by this conversion, while
    // the raw form of replyStream keeps it.
    return toPayload({{QStringLiteral("version"), version},
                      {QStringLiteral("status"), reply.status},
                      {QStringLiteral("stdout"), QString::fromUtf8(reply.out)},
                      {QStringLiteral("stderr"), reply.err}});
}

QByteArray replyStream(const Reply& reply, bool rawOutput) {
    if (!rawOutput)
        return frame(encode(reply));
    // For the output "hello" the header says stdoutBytes 5 and has no "stdout" key; the five bytes
    // follow the frame and are not counted in its length prefix.
    const QByteArray header = toPayload({{QStringLiteral("version"), version},
                                         {QStringLiteral("status"), reply.status},
                                         {QStringLiteral("stdoutBytes"), qint64(reply.out.size())},
                                         {QStringLiteral("stderr"), reply.err}});
    return frame(header) + reply.out;
}

std::optional<Request> decodeRequest(const QByteArray& payload) {
    const std::optional<QJsonObject> object = fromPayload(payload);
    if (!object)
        return std::nullopt;
    const QJsonValue arguments = object->value(QStringLiteral("arguments"));
    if (!arguments.isArray())
        return std::nullopt;
    Request request;
    request.rawOutput = object->value(QStringLiteral("rawOutput")).toBool(false);
    for (const QJsonValue& argument : arguments.toArray()) {
        if (!argument.isString())
            return std::nullopt;
        request.arguments.push_back(argument.toString());
    }
    return request;
}

std::optional<ReplyHeader> decodeReplyHeader(const QByteArray& payload) {
    const std::optional<QJsonObject> object = fromPayload(payload);
    if (!object)
        return std::nullopt;
    // toInt(-1) falls back to -1 for a fraction, so 2.5 differs from its own integer and is
    // refused. A status of -1 equals that fallback and needs the separate test for negatives.
    const QJsonValue status = object->value(QStringLiteral("status"));
    const QJsonValue out = object->value(QStringLiteral("stdout"));
    const QJsonValue rawBytes = object->value(QStringLiteral("stdoutBytes"));
    const QJsonValue err = object->value(QStringLiteral("stderr"));
    // An exit status is a small whole number; anything else is not a reply of ours.
    if (!status.isDouble() || status.toDouble() != status.toInt(-1) || status.toInt() < 0 ||
        status.toInt() > 255 || !err.isString())
        return std::nullopt;
    ReplyHeader header{Reply{status.toInt(), {}, err.toString()}, 0};
    // Inline output wins: with a "stdout" string present, "stdoutBytes" is not looked at and no
    // raw bytes are expected.
    if (out.isString()) {
        header.reply.out = out.toString().toUtf8();
        return header;
    }
    // The range is checked while the number is still a double, so the cast below cannot overflow.
    const double bytes = rawBytes.toDouble(-1);
    if (!rawBytes.isDouble() || bytes < 0 || bytes != std::trunc(bytes) || bytes > double(maximumRawOutput))
        return std::nullopt;
    header.rawOutputBytes = qint64(bytes);
    return header;
}

// A reply whose output follows the frame is refused, since the payload alone would lose it.
std::optional<Reply> decodeReply(const QByteArray& payload) {
    const std::optional<ReplyHeader> header = decodeReplyHeader(payload);
    if (!header || header->rawOutputBytes > 0)
        return std::nullopt;
    return header->reply;
}

QByteArray frame(const QByteArray& payload) {
    QByteArray bytes(headerSize, Qt::Uninitialized);
    // The length counts the payload without the prefix: 300 bytes give 00 00 01 2C. It must fit in
    // 32 bits.
    qToBigEndian(static_cast<quint32>(payload.size()), bytes.data());
    return bytes + payload;
}

void FrameReader::append(const QByteArray& bytes) {
    if (m_failed)
        return;
    m_buffer += bytes;
    // An oversized prefix is refused as soon as it is seen, not once its payload has piled up.
    if (m_buffer.size() >= headerSize && qFromBigEndian<quint32>(m_buffer.constData()) > m_maximumPayload) {
        // Failure is final: later bytes are ignored and next() yields nothing more.
        m_failed = true;
        m_buffer.clear();
    }
}

std::optional<QByteArray> FrameReader::next() {
    if (m_failed || m_buffer.size() < headerSize)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // append() checks only the prefix at the front of the buffer. When two frames arrive together,
    // the second prefix moves to the front here, after the first is removed, and is first checked
    // now.
    if (length > m_maximumPayload) {
        m_failed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    // Added in 64 bits, so a large length cannot wrap. A length of 10 needs 14 bytes in the
    // buffer.
    if (static_cast<quint64>(m_buffer.size()) < headerSize + static_cast<quint64>(length))
        return std::nullopt;
    QByteArray payload = m_buffer.mid(headerSize, static_cast<qsizetype>(length));
    // What remains is the start of the next frame, or the raw output that takeRest() hands over.
    m_buffer.remove(0, headerSize + static_cast<qsizetype>(length));
    return payload;
}

} // namespace pellory::CommandProtocol
