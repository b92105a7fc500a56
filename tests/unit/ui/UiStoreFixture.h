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

/** A real store over fakes, its files in a temporary folder, loaded with chosen workspaces. */
class UiStoreFixture : public ::testing::Test, protected FakePlatform {
protected:
    QTemporaryDir root;
    QString supportDirectory = root.filePath(QStringLiteral("share"));
    std::unique_ptr<WorkspaceStore> store;

    /** Starts the store with `states` saved beforehand. */
    void startStore(const std::vector<WorkspaceState>& states = {}) {
        if (!states.empty()) {
            const QString folder = QDir(supportDirectory).filePath(QStringLiteral("Pellory"));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile file(QDir(folder).filePath(QStringLiteral("states.json")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(WorkspaceJson::encodeStates(states));
        }
        store = std::make_unique<WorkspaceStore>(environment(supportDirectory));
    }

    /** One app with one ordinary window on one screen, so that a capture has something to save. */
    void showDesktop() {
        screens.screenList = {{1u, QStringLiteral("Built-in"), QRectF(0, 0, 1920, 1080), 1.0}};
        windowServer.apps = {{200, QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"), true}};
        windowServer.windowList = {{21, 200, QRectF(100, 100, 600, 400), QStringLiteral("Shell"), 0}};
        windowServer.showWindows(200, {21});
    }

    /** How many restores the store carried out (each successful one sends one usage signal). */
    int restoreCount() const {
        int count = 0;
        for (const RecordingAnalyticsSink::Signal& sent : analytics.signalsSent)
            count += sent.name.endsWith(QStringLiteral("workspace.restored")) ? 1 : 0;
        return count;
    }

    QByteArray savedStates() const {
        QFile file(store->saveFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /** `count` sample workspaces named "W1" … "W<count>". */
    static std::vector<WorkspaceState> numbered(int count, int windows = 2) {
        std::vector<WorkspaceState> states;
        for (int i = 1; i <= count; ++i)
            states.push_back(sampleWorkspace(QStringLiteral("W%1").arg(i), windows));
        return states;
    }
};

} // namespace pellory::test
