// Any bytes either fail to decode or decode to workspaces that survive a
// write and a second read unchanged, and whose written form is stable.
#include "model/WorkspaceJson.h"

#include <cstdint>
#include <cstdlib>

using namespace pellory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto states = WorkspaceJson::decodeStates(bytes)) {
        const QByteArray written = WorkspaceJson::encodeStates(*states);
        const auto again = WorkspaceJson::decodeStates(written);
        if (!again || *again != *states)
            std::abort();
        if (WorkspaceJson::encodeStates(*again) != written)
            std::abort();
    }
    if (const auto settings = WorkspaceJson::decodeSettings(bytes)) {
        if (WorkspaceJson::decodeSettings(WorkspaceJson::encodeSettings(*settings)) != settings)
            std::abort();
    }
    return 0;
}
