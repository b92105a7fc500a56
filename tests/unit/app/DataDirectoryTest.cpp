#include "app/DataDirectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace pellory::test {
namespace {

// The data lives under $XDG_DATA_HOME when that is an absolute path, else under ~/.local/share: a
// relative value is invalid and would scatter the workspaces over whatever folder pellory started in.
TEST(DataDirectory, FollowsAnAbsoluteXdgDataHomeOnly) {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString fallback = home.path() + QStringLiteral("/.local/share");
    const struct {
        std::optional<QByteArray> value;
        QString directory;
    } cases[] = {
        {std::nullopt, fallback},
        {QByteArray(), fallback},
        {QByteArray("relative/data"), fallback},
        {QByteArray("/srv/data"), QStringLiteral("/srv/data")},
    };
    for (const auto& c : cases) {
        if (c.value)
            qputenv("XDG_DATA_HOME", *c.value);
        else
            qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(applicationSupportDirectory(), c.directory) << (c.value ? c.value->constData() : "(unset)");
    }
    qputenv("HOME", savedHome);
    if (hadData)
        qputenv("XDG_DATA_HOME", savedData);
    else
        qunsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace pellory::test
