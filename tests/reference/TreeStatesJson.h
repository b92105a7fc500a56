#pragma once

#include "model/WorkspaceState.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

/**
 * states.json read and written through Qt's JSON tree, as the application did
 * before it read and wrote the file as a stream. Tests hold the stream to it.
 */
namespace pellory::test::TreeStatesJson {

QByteArray encodeStates(const std::vector<WorkspaceState>& states);
std::optional<std::vector<WorkspaceState>> decodeStates(const QByteArray& bytes, QString* error = nullptr);

} // namespace pellory::test::TreeStatesJson
