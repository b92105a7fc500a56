#include "E2eFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <xcb/randr.h>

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

/** A monitor's EDID: the PNP id DEL, serial 12345, and a product name descriptor. */
QByteArray testEdid() {
    QByteArray edid(128, '\0');
    const char header[] = {0, '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', 0};
    std::memcpy(edid.data(), header, sizeof header);
    edid[8] = '\x10';
    edid[9] = '\xac';
    edid[12] = '\x39';
    edid[13] = '\x30';
    edid[0x36 + 3] = '\xfc';
    std::memcpy(edid.data() + 0x36 + 5, "Bench 27\n    ", 13);
    int sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += static_cast<unsigned char>(edid[i]);
    edid[127] = char((256 - sum % 256) % 256);
    return edid;
}

/** Gives the first RandR output of the display `edid` under the name that Qt reads first. */
bool setFirstOutputEdid(const QByteArray& edid) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                          &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    const auto atomCookie = xcb_intern_atom(c.get(), 0, 4, "EDID");
    const auto resourcesCookie = xcb_randr_get_screen_resources_current(c.get(), root);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c.get(), atomCookie, nullptr), &std::free);
    const std::unique_ptr<xcb_randr_get_screen_resources_current_reply_t, decltype(&std::free)> resources(
        xcb_randr_get_screen_resources_current_reply(c.get(), resourcesCookie, nullptr), &std::free);
    if (!atom || !resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) == 0)
        return false;
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
    const auto changed = xcb_randr_change_output_property_checked(
        c.get(), output, atom->atom, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE, uint32_t(edid.size()),
        edid.constData());
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c.get(), changed),
                                                                           &std::free);
    return !error;
}

// Qt 6.8 ends a descriptor text at its line feed, where Qt 6.4 turns it into a dash.
const std::string benchName = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) ? "Bench 27" : "Bench 27-";

std::vector<std::string> names(const QString& json) {
    std::vector<std::string> result;
    for (const QJsonValue display : QJsonDocument::fromJson(json.toUtf8()).object().value("displays").toArray())
        result.push_back(display.toObject().value("name").toString().toStdString());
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
        std::vector<std::string> names;
    };
    const Step steps[] = {
        {"no font resolution set", [] { return true; }, {1.0}, {"screen"}},
        // The monitor's name and identity come from its EDID once it has one.
        {"EDID", [] { return setFirstOutputEdid(testEdid()); }, {1.0}, {benchName}},
        {"Xft.dpi resource", [] { return sh("echo 'Xft.dpi: 144' | xrdb -merge"); }, {1.5}, {benchName}},
        {"fractional Xft.dpi", [] { return sh("echo 'Xft.dpi: 110.4' | xrdb -merge"); }, {110.0 / 96},
         {benchName}},
        {"two user-defined monitors",
         [] {
             return sh("xrandr --setmonitor Left 1920/527x1080/296+0+0 screen "
                       "--setmonitor Right 1920/527x1080/296+1920+0 none");
         },
         {110.0 / 96, 110.0 / 96},
         {benchName, "Right"}},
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
         {1.25, 1.25},
         {benchName, "Right"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.setUp());
        const CommandResult qt = pelloryWith(throughQt, {"displays", "--json"});
        const CommandResult direct = pellory({"displays", "--json"});
        ASSERT_EQ(qt.status, 0) << qt.err.toStdString();
        ASSERT_EQ(direct.status, 0) << direct.err.toStdString();
        EXPECT_EQ(direct.out.toStdString(), qt.out.toStdString());
        EXPECT_EQ(scales(direct.out), step.scales);
        EXPECT_EQ(names(direct.out), step.names);
    }
}

} // namespace
} // namespace pellory::test
