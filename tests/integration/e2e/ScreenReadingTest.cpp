#include "E2eFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace pellory::test {
namespace {

// A command run without an instance reads the screens straight from the X server; the instance,
// and a command under a Qt scaling variable, read them through Qt's GUI. A workspace captured one
// way is matched against the displays seen the other way, so both must describe the same screens.
// QT_SCALE_FACTOR=1 sends a command through Qt without changing what Qt reports.
void throughQt(QProcessEnvironment& env) {
    env.insert("QT_SCALE_FACTOR", "1");
}

std::vector<double> scales(const QString& json) {
    std::vector<double> result;
    for (const QJsonValue display : QJsonDocument::fromJson(json.toUtf8()).object().value("displays").toArray())
        result.push_back(display.toObject().value("scaleFactor").toDouble());
    return result;
}

class ScreenReadingTest : public E2eTest {
protected:
    void TearDown() override {
        if (settingsManager.state() != QProcess::NotRunning) {
            settingsManager.kill();
            settingsManager.waitForFinished();
        }
    }
    QProcess settingsManager;
};

// One desktop for all steps: each adds to what the ones before set.
TEST_F(ScreenReadingTest, ACommandSeesTheScreensAsQtDoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Step {
        const char* name;
        std::function<bool()> setUp;
        std::vector<double> scales;
    };
    const Step steps[] = {
        {"no font resolution set", [] { return true; }, {1.0}},
        {"Xft.dpi resource", [] { return sh("echo 'Xft.dpi: 144' | xrdb -merge"); }, {1.5}},
        {"fractional Xft.dpi", [] { return sh("echo 'Xft.dpi: 110.4' | xrdb -merge"); }, {110.0 / 96}},
        {"two user-defined monitors",
         [] {
             return sh("xrandr --setmonitor Left 1920/527x1080/296+0+0 screen "
                       "--setmonitor Right 1920/527x1080/296+1920+0 none");
         },
         {110.0 / 96, 110.0 / 96}},
        // A settings manager (GNOME's, xsettingsd) wins over the resource.
        {"XSETTINGS manager",
         [&] {
             const QString config = dir.filePath("xsettingsd.conf");
             if (!sh(QStringLiteral("printf 'Xft/DPI 122880\\n' > '%1'").arg(config)))
                 return false;
             settingsManager.start("xsettingsd", {"-c", config});
             // Ready once it owns the settings selection, which Qt's reading shows.
             return settingsManager.waitForStarted() && waitUntil([] {
                        return scales(pelloryWith(throughQt, {"displays", "--json"}).out) ==
                               std::vector<double>{1.25, 1.25};
                    });
         },
         {1.25, 1.25}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.setUp());
        const CommandResult qt = pelloryWith(throughQt, {"displays", "--json"});
        const CommandResult direct = pellory({"displays", "--json"});
        ASSERT_EQ(qt.status, 0) << qt.err.toStdString();
        ASSERT_EQ(direct.status, 0) << direct.err.toStdString();
        EXPECT_EQ(direct.out, qt.out);
        EXPECT_EQ(scales(direct.out), step.scales);
    }
}

} // namespace
} // namespace pellory::test
