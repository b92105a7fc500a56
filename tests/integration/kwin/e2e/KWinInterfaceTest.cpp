// Pellory's own interface on a real headless KWin: a Wayland client, not an
// Xwayland one, whose panel opens where a tray click puts it (KWin's word on
// its frame) and which lives on through input-device changes.
#include "Desktop.h"
#include "KWinSession.h"
#include "TrayHostStandIn.h"
#include "platform/kwin/KWinScripting.h"
#include "platform/kwin/KWinWindowList.h"
#include "platform/kwin/KWinWindowScripts.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

/** The shown windows of process `pid` titled `title`, as KWin has them. */
std::vector<KWinWindow> windowsOf(KWinScripting& kwin, qint64 pid, const QString& title) {
    const KWinScriptResult result =
        kwin.run(KWinWindowScripts::list(), {{"origin", QJsonObject{{"x", 0}, {"y", 0}}}});
    std::vector<KWinWindow> found;
    if (!result)
        return found;
    const std::optional<KWinWindowSnapshot> snapshot = KWinWindowSnapshot::fromJson(*result.answer);
    for (const KWinWindow& window : snapshot ? snapshot->windows : std::vector<KWinWindow>{}) {
        if (window.pid == ProcessId(pid) && window.caption == title && !window.minimized)
            found.push_back(window);
    }
    return found;
}

/** Where KWin has the pointer. */
std::optional<QPoint> pointerOf(KWinScripting& kwin) {
    const KWinScriptResult result =
        kwin.run(QStringLiteral("var p = workspace.cursorPos; answer({x: p.x, y: p.y});"));
    if (!result || !result.answer->isObject())
        return std::nullopt;
    const QJsonObject p = result.answer->toObject();
    return QPoint(p.value(QLatin1String("x")).toInt(), p.value(QLatin1String("y")).toInt());
}

struct Click {
    const char* where;
    QPoint at;
    /** The panel's frame expected for a panel `height` tall: centred on the click, clear of the edge. */
    QRect (*expected)(QPoint at, int height);
};

const Click clicks[] = {
    // A tray at the bottom of the second output: the panel opens above the click.
    {"bottom of the second output", QPoint(2500, 1060),
     [](QPoint at, int height) { return QRect(at.x() - 170, at.y() - 6 - height, 340, height); }},
    // A tray at the top of the first: below the click.
    {"top of the first output", QPoint(400, 12),
     [](QPoint at, int height) { return QRect(at.x() - 170, at.y() + 6, 340, height); }},
};

TEST(KWinInterface, ATrayClickOpensTheWaylandPanelAtThePointerAndKeysDoNotEndIt) {
    TrayHostStandIn host;
    ASSERT_TRUE(host.isServing()) << "no session bus; run through run-on-kwin.sh";
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    ASSERT_TRUE(waitUntil([&] { return !host.items().isEmpty(); }, 10s)) << "the tray icon never registered";
    const QString item = host.items().front();
    KWinScripting kwin;

    for (const Click& click : clicks) {
        SCOPED_TRACE(click.where);
        ASSERT_TRUE(movePointer(click.at));
        // The panel's anchor is the pointer as KWin has it.
        const std::optional<QPoint> at = pointerOf(kwin);
        ASSERT_TRUE(at);
        ASSERT_TRUE(host.activate(item, *at));
        std::vector<KWinWindow> panel;
        const auto placed = [&] {
            panel = windowsOf(kwin, instance.pid(), QStringLiteral("Pellory"));
            return panel.size() == 1 &&
                   panel.front().frame.toRect() == click.expected(*at, int(panel.front().frame.height()));
        };
        EXPECT_TRUE(waitUntil(placed, 10s))
            << (panel.empty() ? std::string("no panel shown")
                              : "panel at " + std::to_string(panel.front().frame.x()) + "," +
                                    std::to_string(panel.front().frame.y()) + " " +
                                    std::to_string(panel.front().frame.width()) + "x" +
                                    std::to_string(panel.front().frame.height()));
        ASSERT_EQ(panel.size(), 1u);
        EXPECT_FALSE(panel.front().x11) << "drawn through Xwayland";
        EXPECT_TRUE(panel.front().keepAbove);
        EXPECT_TRUE(panel.front().skipTaskbar);

        // Each fake-input client adds an input device; Qt on Xwayland crashed at that.
        ASSERT_TRUE(pressKeys({42}));
        EXPECT_EQ(pellory({"list"}).status, 0) << "the instance did not survive a new input device";

        // A second click closes it.
        ASSERT_TRUE(host.activate(item, *at));
        EXPECT_TRUE(waitUntil([&] { return windowsOf(kwin, instance.pid(), "Pellory").empty(); }, 5s));
        // A click right after the panel closed is the one that closed it (by taking the focus away).
        spinFor(400ms);
    }
    EXPECT_EQ(instance.stop(), 0);
}

} // namespace
} // namespace pellory::test
