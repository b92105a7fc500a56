#pragma once

#include "model/AppSettings.h"
#include "model/WorkspaceState.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

/**
 * The saved-file form of the records: pretty-printed JSON with sorted keys,
 * UUIDs in upper case, UTC timestamps in whole seconds, absent optionals left
 * out. Reading is strict: any bad value fails the whole document.
 */
namespace pellory::WorkspaceJson {

/** The content of states.json: an array of workspaces in list order. */
QByteArray encodeStates(const std::vector<WorkspaceState>& states);
/** All workspaces of a states.json document, or nullopt with a reason in `error` (if given). */
std::optional<std::vector<WorkspaceState>> decodeStates(const QByteArray& bytes, QString* error = nullptr);

/** The content of settings.json. */
QByteArray encodeSettings(const AppSettings& settings);
/** The settings, or nullopt when "automationEnabled" is missing or not a boolean. */
std::optional<AppSettings> decodeSettings(const QByteArray& bytes);

} // namespace pellory::WorkspaceJson
