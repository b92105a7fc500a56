#pragma once

#include <QString>
#include <optional>

namespace pellory {

/** What can be found out about Pellory's Shell extension in this session. */
struct GnomeExtensionFacts {
    bool answering = false;          ///< its service answered Pellory just now
    QString answerError;             ///< why it did not (the channel's error)
    std::optional<int> shellState;   ///< the state the running shell gives it; none when it never saw it
    QString shellError;              ///< the shell's error text for it, if any
    bool installed = false;          ///< found in an extension folder
    bool enabledInSettings = false;  ///< listed in org.gnome.shell enabled-extensions
    bool userExtensionsOff = false;  ///< org.gnome.shell disable-user-extensions is set
    int shellMajor = 0;              ///< the running shell's major version; 0 when unknown
};

/** Whether the extension serves Pellory now, and if not what the user can do. */
struct GnomeExtensionVerdict {
    enum class State { ready, notInstalled, notEnabled, needsLogin, failed };
    State state = State::failed;
    QString reason; ///< a plain sentence for the user, no final stop; empty when ready
    bool operator==(const GnomeExtensionVerdict&) const = default;
};

namespace GnomeExtensionStatus {

/** The shell's numbers for an extension's state (ExtensionUtils.ExtensionState). */
constexpr int stateEnabled = 1;
constexpr int stateError = 3;
constexpr int stateOutOfDate = 4;

GnomeExtensionVerdict judge(const GnomeExtensionFacts& facts);

/** Reads the shell's view, the extension folders and the settings; `answering` is the caller's. */
GnomeExtensionFacts gather(bool answering, const QString& answerError);

/**
 * Adds the extension to the user's enabled extensions (and takes it off the
 * disabled ones); false when the setting cannot be written. The running shell
 * loads it only at the next login.
 */
bool enableForUser();

/** Which form of the extension a shell of this major version loads: "legacy" (43-44) or "modules" (45+). */
QString formFor(int shellMajor);

/**
 * Copies the form of the extension that this shell loads into the user's
 * extension folder, from the build tree beside the running binary or from
 * Pellory's installed data; false when no copy of that form is found or it
 * cannot be written. Serves a Pellory run from its build tree, and a GNOME
 * upgraded past the form installed system-wide.
 */
bool installForUser(int shellMajor);

} // namespace GnomeExtensionStatus

} // namespace pellory
