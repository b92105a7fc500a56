#pragma once

#include "app/channel/RuntimeDirectory.h"

#include <QStringList>
#include <optional>

namespace pellory {

/**
 * `pellory displays` on X11: the running instance's answer when one listens
 * on the socket of `runtime`, else answered by `pellory` itself. Screens read
 * from the server take xcb alone, and becoming pellory-command would cost
 * several times that work. The command reads no files, so it takes no lock
 * either. nullopt when this process cannot answer as pellory-command would (a
 * Wayland session, a Qt variable that sets the scale, a display that is unset
 * or gone, another command): the instance gate and pellory-command take over
 * then. A display that accepts but does not answer ends the process with
 * pellory-command's words for it.
 */
std::optional<int> answerDisplaysHere(const QStringList& arguments, const RuntimePaths& runtime);

} // namespace pellory
