/*
 * Builds browser session files in memory and writes them to disk for the tests. Firefox data goes
 * from firefoxSession() as JSON through mozLz4() into a compressed file. Chromium data grows in
 * SnssWriter, whose methods append commands and return the writer, so calls chain until data()
 * hands over the bytes.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <initializer_list>
#include <lz4.h>
#include <optional>

namespace pellory::test {

// Puts the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
inline QByteArray littleEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

/** A mozLz4 file of `contents`; `declaredSize` overrides the size in the header. */
inline QByteArray mozLz4(const QByteArray& contents, std::optional<quint32> declaredSize = std::nullopt) {
    // LZ4_compressBound gives the worst-case size, so compression cannot run out of room; the
    // unused tail is cut off below.
    QByteArray block(LZ4_compressBound(int(contents.size())), '\0');
    const int written =
        LZ4_compress_default(contents.constData(), block.data(), int(contents.size()), int(block.size()));
    block.truncate(written);
    // The length of 8 takes in the literal's terminating zero byte, which is part of the magic.
    // The uncompressed size follows it, then the block.
    return QByteArray("mozLz40", 8) + littleEndian32(declaredSize.value_or(quint32(contents.size()))) + block;
}

/** Writes an SNSS session file command by command. */
class SnssWriter {
public:
    explicit SnssWriter(qint32 version = 3) : m_data(QByteArray("SNSS") + littleEndian32(quint32(version))) {}

    SnssWriter& command(quint8 id, const QByteArray& payload) {
        // The size counts the id byte as well as the payload, and is stored in two bytes, low byte
        // first. Two integers make 8 bytes of payload and a size of 9. A payload must therefore
        // stay within 65534 bytes.
        const int size = int(payload.size()) + 1;
        m_data.append(char(size & 0xFF)).append(char((size >> 8) & 0xFF)).append(char(id)).append(payload);
        return *this;
    }
    SnssWriter& ints(quint8 id, std::initializer_list<qint32> values) {
        QByteArray payload;
        for (qint32 value : values)
            payload += littleEndian32(quint32(value));
        return command(id, payload);
    }
    SnssWriter& tabWindow(qint32 window, qint32 tab) { return ints(0, {window, tab}); }
    SnssWriter& tabIndex(qint32 tab, qint32 index) { return ints(2, {tab, index}); }
    SnssWriter& selectedNavigation(qint32 tab, qint32 index) { return ints(7, {tab, index}); }
    SnssWriter& selectedTab(qint32 window, qint32 index) { return ints(8, {window, index}); }
    SnssWriter& windowType(qint32 window, qint32 type = 0) { return ints(9, {window, type}); }
    SnssWriter& closed(quint8 id, qint32 subject) {
        return command(id, littleEndian32(quint32(subject)) + QByteArray(12, '\0'));
    }
    /** `rest` follows the URL in the entry (by default an empty title); it is not read. */
    SnssWriter& navigation(qint32 tab, qint32 index, const QByteArray& url,
                           const QByteArray& rest = littleEndian32(0)) {
        QByteArray body = littleEndian32(quint32(tab)) + littleEndian32(quint32(index)) +
                          littleEndian32(quint32(url.size())) + url;
        while (body.size() % 4)
            body.append('\0');
        body += rest;
        // The body carries its own length in front, separate from the command's size: 28 bytes of
        // body give a payload of 32.
        return command(6, littleEndian32(quint32(body.size())) + body);
    }
    // Has no payload, so its size is 1. Leave it out to imitate a version 3 session that was not
    // finished.
    SnssWriter& marker() { return command(255, {}); }
    /** One normal window with one tab showing `url`. */
    SnssWriter& simpleWindow(qint32 window, qint32 tab, const QByteArray& url) {
        return windowType(window)
            .tabWindow(window, tab)
            .tabIndex(tab, 0)
            .navigation(tab, 0, url)
            .selectedNavigation(tab, 0);
    }
    QByteArray data() const { return m_data; }

private:
    QByteArray m_data;
};

// Creates missing directories and replaces an existing file, so a test can rewrite its settings.
// The file is closed on return, and its contents can then be read by others.
inline bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

/** A Firefox session store with one window per entry of `selectedURLs`. */
inline QByteArray firefoxSession(std::initializer_list<const char*> selectedURLs) {
    QByteArray json = "{\"windows\":[";
    bool first = true;
    for (const char* url : selectedURLs) {
        json += first ? "" : ",";
        first = false;
        // Both "selected" and "index" count from 1, so the given URL is the second entry of the
        // second tab. The other two addresses are decoys for a reader that picks the wrong tab or
        // entry. The URL is inserted unescaped and must contain no quotes or backslashes.
        json += "{\"selected\":2,\"tabs\":[{\"entries\":[{\"url\":\"https://other.example/\"}],\"index\":1},"
                "{\"entries\":[{\"url\":\"https://back.example/\"},{\"url\":\"" +
                QByteArray(url) + "\"}],\"index\":2}]}";
    }
    return json + "]}";
}

} // namespace pellory::test
