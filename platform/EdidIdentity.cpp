#include "platform/EdidIdentity.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

namespace {

constexpr int pnpIdOffset = 0x08;
constexpr int serialOffset = 0x0c;
constexpr int descriptorsOffset = 0x36;
constexpr int descriptorSize = 18;
constexpr int descriptorCount = 4;
constexpr quint8 productNameTag = 0xfc;
constexpr quint8 serialNumberTag = 0xff;

constexpr qint64 maxDatabaseBytes = 4 << 20;

/**
 * A file mapped whole for reading; empty when it cannot be, is empty, or is larger than `limit`.
 * Plain system calls rather than QFile::map: opening through QFile cost a screen read as much as
 * the search itself.
 */
class MappedFile {
public:
    MappedFile(const QString& path, qint64 limit) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= limit) {
            void* mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED)
                m_text = QByteArrayView(static_cast<const char*>(mapped), info.st_size);
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (!m_text.isEmpty())
            ::munmap(const_cast<char*>(m_text.data()), size_t(m_text.size()));
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    QByteArrayView text() const { return m_text; }

private:
    QByteArrayView m_text;
};

/** The name listed for `pnpId`: its line reads the id, a tab, and the name. */
QString vendorName(const QByteArray& pnpId, const QString& database) {
    // Mapped and searched whole, not read line by line nor copied: a lookup happens on every
    // screen read, and a mapping costs a few page faults where a copy costs one per page.
    const MappedFile file(database, maxDatabaseBytes);
    const QByteArrayView text = file.text();
    const QByteArray key = pnpId + '\t';
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        if (at > 0 && text.at(at - 1) != '\n')
            continue; // the id inside another vendor's name
        const qsizetype nameStart = at + key.size();
        qsizetype lineEnd = text.indexOf('\n', nameStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        return QString::fromUtf8(text.sliced(nameStart, lineEnd - nameStart));
    }
    return {};
}

// A descriptor text shorter than 13 bytes ends in a line feed and is padded with spaces.
QString descriptorText(const char* text, EdidTextRule rule) {
    QByteArray buffer(text, 13);
    if (rule == EdidTextRule::EndAtLineFeed) {
        if (const qsizetype end = buffer.indexOf('\n'); end >= 0)
            buffer.truncate(end);
    }
    for (char& c : buffer) {
        if (c < '\040' || c > '\176')
            c = '-';
    }
    return QString::fromLatin1(rule == EdidTextRule::LineFeedAsDash ? buffer.trimmed() : buffer);
}

} // namespace

EdidTextRule edidTextRuleOfRunningQt() {
    int major = 0;
    int minor = 0;
    std::sscanf(qVersion(), "%d.%d", &major, &minor);
    return major > 6 || (major == 6 && minor >= 8) ? EdidTextRule::EndAtLineFeed : EdidTextRule::LineFeedAsDash;
}

std::optional<EdidIdentity> parseEdidIdentity(const QByteArray& edid, EdidTextRule textRule,
                                              const QString& vendorDatabase) {
    if (edid.size() < 128)
        return std::nullopt;
    const auto byte = [&](int offset) { return static_cast<quint8>(edid.at(offset)); };
    if (byte(0) != 0x00 || byte(1) != 0xff)
        return std::nullopt;

    // Three five-bit letters packed into two bytes, 1 standing for 'A'.
    const quint8 high = byte(pnpIdOffset);
    const quint8 low = byte(pnpIdOffset + 1);
    QByteArray pnpId(3, '\0');
    pnpId[0] = char('A' + ((high & 0x7c) >> 2) - 1);
    pnpId[1] = char('A' + ((high & 0x03) << 3) + ((low & 0xe0) >> 5) - 1);
    pnpId[2] = char('A' + (low & 0x1f) - 1);

    EdidIdentity identity;
    const quint32 serial = quint32(byte(serialOffset)) | quint32(byte(serialOffset + 1)) << 8 |
                           quint32(byte(serialOffset + 2)) << 16 | quint32(byte(serialOffset + 3)) << 24;
    if (serial > 0)
        identity.serialNumber = QString::number(serial);
    for (int i = 0; i < descriptorCount; ++i) {
        const int offset = descriptorsOffset + i * descriptorSize;
        if (byte(offset) != 0 || byte(offset + 1) != 0 || byte(offset + 2) != 0)
            continue; // a detailed timing, not a text descriptor
        const char* text = edid.constData() + offset + 5;
        if (byte(offset + 3) == productNameTag)
            identity.model = descriptorText(text, textRule);
        else if (byte(offset + 3) == serialNumberTag)
            identity.serialNumber = descriptorText(text, textRule);
    }
    identity.manufacturer = vendorName(pnpId, vendorDatabase);
    if (identity.manufacturer.isEmpty())
        identity.manufacturer = QString::fromLatin1(pnpId);
    return identity;
}

} // namespace pellory
