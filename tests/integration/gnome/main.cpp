#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The Wayland test client is a Qt program: it must not fall back to Xwayland.
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    QCoreApplication app(argc, argv); // the D-Bus connection needs one
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
