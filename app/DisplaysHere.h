#pragma once

#include <QStringList>
#include <optional>

namespace pellory {

/**
 * `pellory displays` when no instance runs, answered by `pellory` itself on
 * X11: screens read from the server take xcb alone, and becoming
 * pellory-command would cost several times that work. nullopt when this
 * process cannot answer as pellory-command would (a Wayland session, a Qt
 * variable that sets the scale, a display that does not answer, another
 * command): pellory-command answers then.
 */
std::optional<int> answerDisplaysHere(const QStringList& arguments);

} // namespace pellory
