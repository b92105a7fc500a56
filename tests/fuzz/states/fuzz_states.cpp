// Any bytes are read by the streaming reader exactly as the tree reader read
// them: both refuse (with the same message) or both read the same workspaces.
// What is read is written byte for byte as the tree writer wrote it, and reads
// back unchanged.
#include "model/WorkspaceJson.h"
#include "tests/reference/SameStates.h"
#include "tests/reference/TreeStatesJson.h"

#include <cstdint>
#include <cstdlib>

using namespace pellory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QString error;
    QString treeError;
    const auto states = WorkspaceJson::decodeStates(bytes, &error);
    const auto treeStates = test::TreeStatesJson::decodeStates(bytes, &treeError);
    if (states.has_value() != treeStates.has_value() || error != treeError)
        std::abort();
    if (states) {
        if (!test::sameStates(*states, *treeStates, bytes))
            std::abort();
        const QByteArray written = WorkspaceJson::encodeStates(*states);
        if (written != test::TreeStatesJson::encodeStates(*states))
            std::abort();
        const auto again = WorkspaceJson::decodeStates(written);
        if (!again || *again != *states)
            std::abort();
    }
    if (const auto settings = WorkspaceJson::decodeSettings(bytes)) {
        if (WorkspaceJson::decodeSettings(WorkspaceJson::encodeSettings(*settings)) != settings)
            std::abort();
    }
    return 0;
}
