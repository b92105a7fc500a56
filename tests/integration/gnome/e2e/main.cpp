#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // QProcess and the D-Bus connection of the probe want an application object.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
