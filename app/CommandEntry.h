#pragma once

#include "platform/x11/X11GuiParts.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <memory>

namespace pellory {

/** What a program that runs Qt's GUI lends a command on X11: its application and the backend's parts. */
struct CommandGui {
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> application;
    std::function<std::unique_ptr<X11GuiParts>()> x11Parts;
};

/**
 * `pellory COMMAND ...`: help, version and usage errors are answered here; any
 * other command goes to the running instance, or, when none runs, is carried
 * out in this process under the per-user lock, which is held until the
 * command's window placement has finished. Returns the exit status.
 *
 * On X11 a command reads the screens from the server itself, unless a Qt
 * variable sets their scale: then only Qt's GUI reads them right, and a
 * program without `gui` hands the command to pellory-desktop.
 */
int runCommandLine(int argc, char** argv, const QStringList& arguments, const CommandGui* gui = nullptr);

} // namespace pellory
