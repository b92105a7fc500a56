#include <QCoreApplication>
#include <gtest/gtest.h>

// The KWin backend needs an event loop for its Wayland socket and D-Bus, nothing graphical.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
