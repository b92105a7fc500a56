#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // QProcess wants an application object; the tests never run its event loop.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
