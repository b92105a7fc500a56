#pragma once

#include "platform/OwnWindows.h"

#include <QGuiApplication>
#include <QWindow>
#include <functional>
#include <vector>

namespace pellory::test {

/** A session that reports the pointer the test sets and records what it was asked to place. */
class FakeOwnWindows : public OwnWindows {
public:
    struct Placed {
        QString title;
        QPoint topLeft;
        bool shown; ///< whether a window of that title was on screen (exposed) when asked
    };

    std::optional<QPoint> pointer;
    std::vector<Placed> placed;

    std::optional<QPoint> pointerPosition() override { return pointer; }
    bool placeOwnWindow(const QString& title, QPoint topLeft) override {
        bool shown = false;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            shown = shown || (window->title() == title && window->isExposed());
        placed.push_back({title, topLeft, shown});
        return shown;
    }
};

} // namespace pellory::test
