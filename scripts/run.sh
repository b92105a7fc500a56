#!/usr/bin/env bash
# run.sh [BINARY]
#
# Starts Pellory on the user's display, or on a private virtual desktop when
# there is no display; in a GNOME session it first installs and enables the
# build's GNOME Shell extension for the user (install-gnome-extension.sh). Started as root through sudo (`sudo make run`), it first
# drops back to the user who called sudo: Pellory's files, its lock and its
# command socket belong to that user's session, and a desktop program has no
# business running as root.
set -euo pipefail
binary=$(realpath -- "${1:-build/app/pellory}")
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    if ! uid=$(id -u -- "$SUDO_USER" 2>/dev/null); then
        echo "run.sh: SUDO_USER names no user on this machine: $SUDO_USER" >&2
        exit 1
    fi
    home=$(getent passwd "$uid" | cut -d: -f6)
    if ! runuser -u "$SUDO_USER" -- test -x "$binary"; then
        echo "run.sh: $SUDO_USER cannot run $binary (a folder on the way is closed to that user);" >&2
        echo "run.sh: build as $SUDO_USER, or install the package (make package)." >&2
        exit 1
    fi
    # sudo has reset the environment; rebuild the user's own from what it kept
    # (DISPLAY, XAUTHORITY; without XAUTHORITY, X reads ~/.Xauthority of the
    # new HOME) and the user's session folder.
    environment=(HOME="$home" USER="$SUDO_USER" LOGNAME="$SUDO_USER" PATH="$PATH")
    for name in DISPLAY XAUTHORITY LANG LANGUAGE LC_ALL TERM XDG_CURRENT_DESKTOP XDG_SESSION_TYPE; do
        [ -n "${!name:-}" ] && environment+=("$name=${!name}")
    done
    if [ -d "/run/user/$uid" ]; then
        environment+=(XDG_RUNTIME_DIR="/run/user/$uid")
        [ -S "/run/user/$uid/bus" ] && environment+=(DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$uid/bus")
    fi
    exec runuser -u "$SUDO_USER" -- env -i "${environment[@]}" bash "$root/scripts/run.sh" "$binary"
fi

# In a GNOME session Pellory controls windows through its Shell extension:
# install this build's and say when a log-out is needed. Pellory starts
# either way and says itself what window control is waiting for.
forms=$(dirname "$binary")/../gnome-shell
if [ -d "$forms" ]; then
    bash "$root/scripts/install-gnome-extension.sh" "$(realpath -- "$forms")" ||
        echo "run.sh: Pellory's GNOME Shell extension is not set up (see above); starting Pellory anyway" >&2
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$binary"
fi
exec "$root/tests/integration/desktop/run-on-desktop.sh" --interactive "$binary"
