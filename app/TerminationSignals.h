#pragma once

namespace pellory {

/**
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the running event loop, so
 * that the instance releases its hotkeys, its socket and its lock on the way
 * out. Call once, on the main thread, after the application object exists.
 */
void quitOnTerminationSignals();

} // namespace pellory
