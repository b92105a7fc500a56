#pragma once

#include <QByteArray>
#include <optional>

/**
 * Firefox's mozLz4 container: the 8-byte magic "mozLz40\0", the decoded size
 * as a 32-bit little-endian number, then one raw LZ4 block.
 */
namespace pellory::MozLz4 {

/**
 * Largest decoded size accepted; larger claims are treated as damage. A
 * session store of thousands of tabs stays far below it, while a small file
 * of repeated text can claim 255 times its own size.
 */
inline constexpr qsizetype maximumDecodedSize = 64 * 1024 * 1024;

/**
 * The decoded contents; nullopt for a wrong magic, a truncated header, a size
 * the block cannot hold, or a block that does not decode to exactly that size.
 * Safe on any input.
 */
std::optional<QByteArray> decode(const QByteArray& file);

} // namespace pellory::MozLz4
