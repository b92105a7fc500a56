#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

/**
 * The messages between a `pellory` command and the running instance. Each
 * message is one frame: a 4-byte big-endian payload length, then the payload,
 * a UTF-8 JSON object. One request and one reply per connection.
 */
namespace pellory::CommandProtocol {

constexpr int version = 1;
/** Frames announcing more than this are refused: the reader stops instead of buffering. */
constexpr quint32 maximumPayloadSize = 16u * 1024u * 1024u;
/**
 * The largest request the instance reads. A request is a command line, which
 * the kernel already limits to far less per argument; a reply (a whole list in
 * JSON) may be larger.
 */
constexpr quint32 maximumRequestSize = 1024u * 1024u;

/** The most raw output a reply may announce. */
constexpr qint64 maximumRawOutput = qint64(1) << 30;

/** A command line to run. No arguments: a second start asking the instance to show itself. */
struct Request {
    QStringList arguments;
    /** The reply may bring standard output raw after its frame (older commands do not ask). */
    bool rawOutput = false;
    bool operator==(const Request&) const = default;
};

/** What the command printed (standard output as its bytes) and how it ended. */
struct Reply {
    int status = 0;
    QByteArray out;
    QString err;
    bool operator==(const Reply&) const = default;
};

/** A reply's frame: the whole reply, or all of it but the raw output that follows the frame. */
struct ReplyHeader {
    Reply reply;
    /** Bytes of standard output that follow the frame; 0 when it is in `reply`. */
    qint64 rawOutputBytes = 0;
};

QByteArray encode(const Request& request);
/** The reply with its output inside, as every version of `pellory` reads it. */
QByteArray encode(const Reply& reply);
/** All that answers a request: the reply's frame, then its raw output when the request asked for that. */
QByteArray replyStream(const Reply& reply, bool rawOutput);
/** nullopt for anything but a payload of this version with every field of the right type. */
std::optional<Request> decodeRequest(const QByteArray& payload);
std::optional<Reply> decodeReply(const QByteArray& payload);
std::optional<ReplyHeader> decodeReplyHeader(const QByteArray& payload);

/** The payload with its length prefix. */
QByteArray frame(const QByteArray& payload);

/** Collects bytes as they arrive and cuts them into payloads. */
class FrameReader {
public:
    explicit FrameReader(quint32 maximumPayload = maximumPayloadSize) : m_maximumPayload(maximumPayload) {}
    void append(const QByteArray& bytes);
    /** The next complete payload; nullopt until one has fully arrived or once the stream is broken. */
    std::optional<QByteArray> next();
    /** True once a frame announced more than the maximum payload. */
    bool failed() const { return m_failed; }
    /** Bytes held and not yet taken by next(). */
    qsizetype buffered() const { return m_buffer.size(); }
    /** The bytes held after the frames taken so far, which are no frame (raw output). */
    QByteArray takeRest() { return std::exchange(m_buffer, {}); }

private:
    quint32 m_maximumPayload;
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace pellory::CommandProtocol
