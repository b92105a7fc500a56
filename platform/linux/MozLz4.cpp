#include "platform/linux/MozLz4.h"

#include <QtEndian>
#include <climits>
#include <cstring>
#include <lz4.h>

namespace pellory::MozLz4 {

namespace {

constexpr char magic[8] = {'m', 'o', 'z', 'L', 'z', '4', '0', '\0'};
constexpr qsizetype headerSize = sizeof(magic) + 4;

// One LZ4 input byte expands to at most 255 output bytes (a run of match
// length bytes); a claimed size beyond that is a lie and would only make us
// allocate for nothing.
constexpr qsizetype maximumExpansion = 255;

} // namespace

std::optional<QByteArray> decode(const QByteArray& file) {
    if (file.size() < headerSize || std::memcmp(file.constData(), magic, sizeof(magic)) != 0)
        return std::nullopt;
    const quint32 declared = qFromLittleEndian<quint32>(file.constData() + sizeof(magic));
    const qsizetype blockSize = file.size() - headerSize;
    if (declared > quint32(maximumDecodedSize) || blockSize > INT_MAX ||
        qsizetype(declared) > blockSize * maximumExpansion + 16)
        return std::nullopt;

    QByteArray decoded(qsizetype(declared), Qt::Uninitialized);
    const int written =
        LZ4_decompress_safe(file.constData() + headerSize, decoded.data(), int(blockSize), int(declared));
    if (written < 0 || quint32(written) != declared)
        return std::nullopt;
    return decoded;
}

} // namespace pellory::MozLz4
