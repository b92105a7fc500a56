// The first byte picks the layer: 0 feeds a whole mozLz4 file, anything else
// feeds the session JSON directly, so that the JSON walk is reached without
// the fuzzer having to produce valid LZ4 first.
#include "platform/linux/FirefoxSession.h"
#include "platform/linux/MozLz4.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] == 0) {
        if (std::optional<QByteArray> decoded = pellory::MozLz4::decode(input))
            (void)pellory::FirefoxSession::selectedTabURLs(*decoded);
    } else {
        (void)pellory::FirefoxSession::selectedTabURLs(input);
    }
    return 0;
}
