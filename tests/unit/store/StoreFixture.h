/*
 * Gives store tests a WorkspaceStore wired to fake platform services and a private folder on the
 * real disk, with helpers to write and read its files as raw bytes. Tests usually write files
 * first and call makeStore() afterwards, so that the new store finds them.
 */
#pragma once

#include "model/WorkspaceJson.h"
#include "store/WorkspaceStore.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace pellory::test {

/** A store over fakes, with its application-support directory in a fresh temporary folder. */
class StoreFixture : public ::testing::Test, protected FakePlatform {
protected:
    QTemporaryDir root;
    // Initialised from root, so it must stay declared after it. A test may reassign it before
    // makeStore(); folder() and pathOf() follow the current value.
    QString supportDirectory = root.filePath("share");

    // The store's messages are checked against the original platform's browsers (Safari, Chrome).
    StoreFixture() { profile = PlatformProfile::original(); }

    std::unique_ptr<WorkspaceStore> makeStore() {
        return std::make_unique<WorkspaceStore>(environment(supportDirectory));
    }

    QString folder() const { return QDir(supportDirectory).filePath("Pellory"); }
    QString pathOf(const QString& name) const { return QDir(folder()).filePath(name); }

    // ASSERT_TRUE leaves this helper but not the calling test, which carries on after a failure
    // here.
    void writeFile(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(folder()));
        QFile file(pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A missing file and an empty one both give an empty array, so this can't tell them apart.
    QByteArray readFile(const QString& name) const {
        QFile file(pathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeStates(const std::vector<WorkspaceState>& states) {
        writeFile("states.json", WorkspaceJson::encodeStates(states));
    }

    static std::vector<WorkspaceState> workspaces(const QStringList& names) {
        std::vector<WorkspaceState> states;
        for (const QString& name : names)
            states.push_back(sampleWorkspace(name));
        return states;
    }
};

} // namespace pellory::test
