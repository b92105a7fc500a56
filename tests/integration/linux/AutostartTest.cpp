#include "DesktopSupport.h"
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// The whole road: the entry the login item writes, found where desktops look for it and started by
// GIO as a session would, runs the program even when its path is full of shell syntax.
TEST(Autostart, EntryStartsTheProgramAndDisablingRemovesIt) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(configHome.isEmpty()) << "run through run-on-desktop.sh";
    // No '%': GLib checks the program's existence before it undoes the %% escape, so it would refuse such
    // an entry (other desktops read it as written); the escape itself is covered by the unit tests.
    const QString folder = QDir::homePath() + QStringLiteral("/odd \"dir\" $HOME `x` \\ 'q'/bin");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/pellory client");
    ASSERT_TRUE(QFile::link(testClientPath(), program));

    XdgAutostartLoginItem item(program);
    EXPECT_FALSE(item.isEnabled());
    ASSERT_EQ(item.enable(), std::nullopt);
    const QString entry = configHome + QStringLiteral("/autostart/com.pellory.Pellory.desktop");
    EXPECT_EQ(item.entryPath(), entry);
    EXPECT_TRUE(item.isEnabled());

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(QFile::encodeName(entry).constData());
    ASSERT_NE(info, nullptr) << "GIO does not accept the entry";
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
    g_object_unref(info);
    ASSERT_TRUE(launched) << (error ? error->message : "");
    // The client's default class.
    EXPECT_TRUE(spinUntil([] { return windowsOfClass(QStringLiteral("PelloryTestClient")).size() == 1; }))
        << "the entry did not start the program";

    ASSERT_EQ(item.disable(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(item.isEnabled());
}

} // namespace
} // namespace pellory::test
