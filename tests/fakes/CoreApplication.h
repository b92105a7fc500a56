#pragma once

#include <QCoreApplication>

namespace pellory::test {

/** Creates the test program's QCoreApplication on first use: sockets and timers need one. */
inline void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "pellory_unit_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives for the whole test program
}

} // namespace pellory::test
