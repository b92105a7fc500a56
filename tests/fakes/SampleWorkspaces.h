/*
 * Builds deterministic workspace data: the same name and window count give an equal WorkspaceState
 * on every call, since ids are hashed from labels and timestamps are constants. sampleWorkspace()
 * extends the workspace name with a path such as "/window/0" for each nested id and passes it to
 * fixedUuid(), so a test can recompute any id from its label.
 */
#pragma once

#include "model/WorkspaceState.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

namespace pellory::test {

/** A stable UUID derived from `label`, so expected texts can spell it out. */
inline QUuid fixedUuid(const QString& label) {
    return QUuid::createUuidV5(QUuid(), label);
}

/**
 * A workspace with every field filled: a browser launch with URLs, a plain
 * launch, `windowCount` windows, two displays and the four rules. Ids are
 * derived from `name`, timestamps are whole seconds.
 */
inline WorkspaceState sampleWorkspace(const QString& name, int windowCount = 2) {
    WorkspaceState state;
    state.id = fixedUuid(name);
    state.name = name;
    state.icon = QStringLiteral("rectangle.3.group");
    state.accentHex = QStringLiteral("#5B8CFF");
    state.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0), QTimeZone::utc());
    state.updatedAt = QDateTime(QDate(2024, 5, 2), QTime(17, 45, 12), QTimeZone::utc());
    state.launches = {
        {fixedUuid(name + QStringLiteral("/firefox")),
         QStringLiteral("firefox-esr"),
         QStringLiteral("Firefox"),
         {QStringLiteral("https://example.org/a?b=c"), QStringLiteral("https://example.org/ünï")},
         1001u},
        {fixedUuid(name + QStringLiteral("/term")),
         QStringLiteral("org.gnome.Terminal"),
         QStringLiteral("Terminal"),
         {},
         std::nullopt},
    };
    state.closedBundleIdentifiers = {QStringLiteral("org.gnome.Nautilus")};
    // Parity picks the app: even windows belong to Firefox, odd ones to Terminal. A count of zero
    // leaves the window list empty.
    for (int i = 0; i < windowCount; ++i) {
        WindowSnapshot window;
        window.id = fixedUuid(name + QStringLiteral("/window/%1").arg(i));
        window.bundleIdentifier =
            i % 2 ? QStringLiteral("org.gnome.Terminal") : QStringLiteral("firefox-esr");
        window.appName = i % 2 ? QStringLiteral("Terminal") : QStringLiteral("Firefox");
        // The quotes, like the line break in the notes and the non-ASCII URL above, have to be
        // escaped or encoded when the state is written as text.
        window.title = QStringLiteral("Window \"%1\"").arg(i);
        // The fractions are exact in binary, so a lossless round trip compares equal. Window 1
        // gets {11.5, 20.25, 800, 600.75}.
        window.frame = {10.5 + i, 20.25 * i, 800, 600.75};
        // Windows 0, 3, 6 and so on sit on the display with the largest 32-bit id, which a signed
        // 32-bit integer could not hold; the others use 1001.
        window.displayID = i % 3 ? std::optional<quint32>(1001u) : std::optional<quint32>(4294967295u);
        window.order = i;
        state.windows.push_back(window);
    }
    state.displaySignature.summary = QStringLiteral("DELL U2720Q 1920×1080, HDMI-1 1920×1080");
    state.displaySignature.displays = {
        {1001u, QStringLiteral("DELL U2720Q"), 1920, 1080, 0, 0, true, 1.0},
        {4294967295u, QStringLiteral("HDMI-1"), 1920, 1080, 1920, 0.5, false, 2.0},
    };
    state.notes = QStringLiteral("Line one\nLine two");
    state.shortcutNumber = 3;
    for (AutomationTriggerKind kind : allAutomationTriggerKinds) {
        AutomationRule rule;
        rule.id = fixedUuid(name + QStringLiteral("/rule/") + rawValue(kind));
        rule.kind = kind;
        // One rule is made per trigger kind, and wakeFromSleep alone is enabled, so both values of
        // the flag occur.
        rule.isEnabled = kind == AutomationTriggerKind::wakeFromSleep;
        rule.behavior = AutomationRule::defaultBehavior(kind);
        state.automationRules.push_back(rule);
    }
    return state;
}

} // namespace pellory::test
