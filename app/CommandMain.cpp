// pellory-command: a command carried out on the desktop when no instance runs.
// It leaves out the interface's libraries (widgets, SVG, networking): with
// Debian's libraries bound at load time, each one costs every command start.
#include "app/CommandEntry.h"

#include <QStringList>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    return pellory::runCommandLine(argc, argv, arguments);
}
