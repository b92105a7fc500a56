#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pellory::test {

/**
 * A private set of XDG data folders ($XDG_DATA_HOME and two $XDG_DATA_DIRS)
 * and a bin folder on $PATH; the environment is restored afterwards.
 */
class DesktopEntriesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"})
            m_saved.emplace_back(name, qgetenv(name));
        QDir(m_root.path()).mkpath(QStringLiteral("bin"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("home")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path("first") + ':' + path("second")));
        qputenv("PATH", QFile::encodeName(path("bin")) + ':' + m_saved[2].second);
    }

    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            qputenv(name, value);
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    /** Writes `<dataDir>/applications/<file>` ("home", "first" or "second"). */
    void writeEntry(const QString& dataDir, const QString& file, const QByteArray& body) {
        const QString full = path(dataDir + "/applications/" + file);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\n" + body);
        f.close();
        // A folder's change time is what the index watches; make it differ for sure.
        touchFolder(QFileInfo(full).path());
    }

    /** An executable in the bin folder. */
    QString writeProgram(const QString& name) {
        const QString full = path("bin/" + name);
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/true\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return full;
    }

    static void touchFolder(const QString& folder) {
        static long tick = 0;
        const struct timespec times[2] = {{1000000 + ++tick, 0}, {1000000 + tick, 0}};
        utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0);
    }

private:
    QTemporaryDir m_root;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

} // namespace pellory::test
