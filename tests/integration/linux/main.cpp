#include <QGuiApplication>
#include <gtest/gtest.h>

// The platform layer needs a GUI application on the xcb platform (screens, Qt's X connection, the
// native event filter), created before any test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
