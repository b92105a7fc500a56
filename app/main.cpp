#include "app/EntryPoints.h"
#include "app/Instance.h"

#include <QStringList>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (!arguments.isEmpty())
        return pellory::runCommandLine(argc, argv, arguments);
    // The tray and the windows are added to the instance here.
    return pellory::runApplication(argc, argv, [](pellory::Instance&) {});
}
