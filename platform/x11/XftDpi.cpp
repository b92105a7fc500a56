/*
 * Extracts a whole dots-per-inch number from two unrelated encodings: tab-separated resource text
 * and a binary settings blob. The text parser scans all lines and keeps the last usable one. The
 * blob parser walks its entries in order through a bounds-checked cursor, since each entry's
 * length is known only once its header is read, and stops at the first match. Neither keeps state
 * between calls.
 */
#include "platform/x11/XftDpi.h"

#include <QList>
#include <QtEndian>
#include <cmath>

namespace pellory::XftDpi {

std::optional<int> fromResources(const QByteArray& resources) {
    // Qt takes the last line that starts exactly so (xrdb writes a tab after the colon), and reads
    // a fraction, which some desktops wrote, rounded.
    static const QByteArray key = QByteArrayLiteral("Xft.dpi:\t");
    std::optional<int> dpi;
    for (const QByteArray& line : resources.split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QByteArray value = line.mid(key.size());
        bool ok = false;
        int whole = value.toInt(&ok);
        if (!ok) {
            const double fraction = value.toDouble(&ok);
            whole = ok ? int(std::lround(fraction)) : 0;
        }
        // A matching line that does not parse leaves the value of an earlier one standing.
        if (ok)
            dpi = whole;
    }
    return dpi;
}

namespace {

constexpr int integerType = 0;
constexpr int stringType = 1;
constexpr int colorType = 2;

int padded(int length) {
    // Rounds up to a multiple of four: 5 gives 8 & ~3 = 8, and 8 gives 11 & ~3 = 8.
    return (length + 3) & ~3;
}

/** Reads the blob's fields in the byte order its first byte names, and notices running off its end. */
class SettingsReader {
public:
    explicit SettingsReader(const QByteArray& data) : m_data(data), m_bigEndian(!data.isEmpty() && data[0] == 1) {}

    bool skip(int bytes) {
        // Comparing with what remains, not with a sum, cannot overflow; a negative count would
        // move the cursor back.
        if (bytes < 0 || m_data.size() - m_offset < bytes)
            return false;
        m_offset += bytes;
        return true;
    }
    std::optional<quint32> card32() { return read<quint32>(); }
    std::optional<quint16> card16() { return read<quint16>(); }
    std::optional<quint8> card8() { return read<quint8>(); }
    std::optional<QByteArray> bytes(int length) {
        const qsizetype start = m_offset;
        // The padding must be present too, though the returned bytes leave it out.
        if (!skip(padded(length)))
            return std::nullopt;
        return m_data.mid(start, length);
    }

private:
    template <typename T> std::optional<T> read() {
        if (m_data.size() - m_offset < qsizetype(sizeof(T)))
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_offset);
        m_offset += sizeof(T);
        return m_bigEndian ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
    }

    // Held by reference, so the blob must outlive the reader.
    const QByteArray& m_data;
    bool m_bigEndian;
    qsizetype m_offset = 0;
};

} // namespace

std::optional<int> fromXSettings(const QByteArray& settings) {
    SettingsReader reader(settings);
    // byte order, 3 unused bytes, serial, number of settings
    if (!reader.skip(8))
        return std::nullopt;
    const std::optional<quint32> count = reader.card32();
    if (!count)
        return std::nullopt;
    // An overstated count is harmless: the first read past the end returns.
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint8> type = reader.card8();
        const std::optional<quint16> nameLength = (type && reader.skip(1)) ? reader.card16() : std::nullopt;
        const std::optional<QByteArray> name = nameLength ? reader.bytes(*nameLength) : std::nullopt;
        if (!name || !reader.skip(4)) // last-change serial
            return std::nullopt;
        switch (*type) {
        case integerType: {
            const std::optional<quint32> value = reader.card32();
            if (!value)
                return std::nullopt;
            // The division drops the fraction: 98304 gives 96, and so does 98800.
            if (*name == "Xft/DPI")
                return qint32(*value) / 1024;
            break;
        }
        case stringType: {
            const std::optional<quint32> length = reader.card32();
            // The size check must precede the cast: 0xFFFFFFFF would become -1, which padded()
            // turns into 0 and skip() accepts.
            if (!length || *length > quint32(settings.size()) || !reader.bytes(int(*length)))
                return std::nullopt;
            break;
        }
        case colorType:
            if (!reader.skip(8))
                return std::nullopt;
            break;
        default:
            // The value's length is unknown here, so the next entry cannot be found.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace pellory::XftDpi
