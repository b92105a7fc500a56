#pragma once

class QApplication;

namespace pellory {

/** Makes the whole application dark: palette, tooltips, menus, scroll bars, message boxes. */
void applyDarkAppearance(QApplication& application);

} // namespace pellory
