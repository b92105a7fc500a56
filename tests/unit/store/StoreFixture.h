#pragma once

#include "model/WorkspaceJson.h"
#include "store/WorkspaceStore.h"
#include "tests/fakes/FakeAppLauncher.h"
#include "tests/fakes/FakeBrowserAccessProbe.h"
#include "tests/fakes/FakeHotkeyService.h"
#include "tests/fakes/FakeLoginItem.h"
#include "tests/fakes/FakeScreenSource.h"
#include "tests/fakes/FakeScriptRunner.h"
#include "tests/fakes/FakeSleepWakeSource.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/fakes/RecordingAnalyticsSink.h"
#include "tests/fakes/SampleWorkspaces.h"
#include "tests/fakes/VirtualTime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace pellory::test {

/** A store over fakes, with its application-support directory in a fresh temporary folder. */
class StoreFixture : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString supportDirectory = root.filePath("share");
    VirtualTime time;
    FakeScreenSource screens;
    FakeSleepWakeSource sleepWake;
    FakeHotkeyService hotkeys;
    FakeLoginItem loginItem;
    FakeWindowServer windowServer{&time};
    FakeAppLauncher launcher;
    FakeScriptRunner scripts;
    RecordingAnalyticsSink analytics;
    FakeBrowserAccessProbe browserAccess;
    PlatformProfile profile = PlatformProfile::original();
    std::ostringstream diagnostics;

    std::unique_ptr<WorkspaceStore> makeStore() {
        return std::make_unique<WorkspaceStore>(StoreEnvironment{
            supportDirectory, time, time, screens, sleepWake, hotkeys, loginItem, windowServer, launcher,
            scripts, analytics, profile, browserAccess, diagnostics});
    }

    QString folder() const { return QDir(supportDirectory).filePath("Pellory"); }
    QString pathOf(const QString& name) const { return QDir(folder()).filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(folder()));
        QFile file(pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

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
