#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace pellory::test {

/** Runs Qt's event loop until `condition` holds or `timeout` passed; returns the condition's last value. */
bool spinUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
/** Runs Qt's event loop for `duration`. */
void spinFor(std::chrono::milliseconds duration);

/** Runs kscreen-doctor on the session's compositor; its exit status. */
int kscreenDoctor(const QStringList& arguments);
/** Two enabled 1920x1080 outputs side by side at scale 1, Virtual-0 first: as the session starts. */
bool restoreOutputs();

/** Presses evdev keycodes as one chord through KWin's fake input; true once KWin received them. */
bool pressKeys(const QList<int>& keycodes);
/** Moves the pointer to `at` of the whole layout through KWin's fake input; true once KWin received it. */
bool movePointer(QPoint at);

} // namespace pellory::test
