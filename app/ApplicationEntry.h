#pragma once

#include <functional>

namespace pellory {

class Instance;

/**
 * `pellory`: when an instance runs, asks it to show its main window and
 * returns 0; otherwise becomes the instance and runs until it is told to quit.
 * `startInterface` builds the tray and windows on the instance once it
 * listens (it may do nothing, for a headless instance).
 */
int runApplication(int argc, char** argv, const std::function<void(Instance&)>& startInterface);

} // namespace pellory
