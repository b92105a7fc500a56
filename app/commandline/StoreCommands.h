#pragma once

#include "app/commandline/CommandLine.h"
#include "app/StoreAccess.h"
#include "platform/ScreenSource.h"

#include <functional>
#include <optional>
#include <vector>

namespace pellory {

/** The screens of the desktop the command runs for; nullptr when no display can be reached. */
using ScreenAccess = std::function<ScreenSource*(std::ostream& err)>;

/**
 * `capture NAME`: captures the desktop as the panel does and prints the status
 * text. Fails with "Capture failed." and the reason, or when the list could not
 * be saved.
 */
CommandSpec captureCommand(StoreAccess store);
/**
 * `restore NAME|POSITION [--behavior full|layout|launch]`: restores by hand and
 * prints the status text. Returns once the main-thread part is done; the caller
 * waits for the window placement.
 */
CommandSpec restoreCommand(StoreAccess store);
/** `delete NAME|POSITION`. */
CommandSpec deleteCommand(StoreAccess store);
/** `displays [--json]`: the current display signature, as text or as stored in states.json. */
CommandSpec displaysCommand(ScreenAccess screens);

/** Every command in the order of the usage text. */
void addAllCommands(CommandLine& commandLine, StoreAccess store, ScreenAccess screens);

/**
 * The workspace a NAME|POSITION argument names: the first whose name matches
 * without regard to case, else the one at that 1-based position.
 */
std::optional<std::size_t> findWorkspace(const std::vector<WorkspaceState>& states, const QString& argument);

} // namespace pellory
