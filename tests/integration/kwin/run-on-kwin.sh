#!/usr/bin/env bash
# run-on-kwin.sh CMD [ARGS...]
#
# Runs CMD in a private KDE Plasma Wayland session: a headless KWin
# (kwin_wayland --virtual, software rendering) with Xwayland and two
# 1920x1080 outputs side by side, its own D-Bus bus standing in for both the
# session and the system bus, and a throw-away HOME whose desktop entries
# launch the test client. CMD gets WAYLAND_DISPLAY, DISPLAY (Xwayland) and
# the bus; KWin is on the bus as org.kde.KWin before CMD starts. Everything
# started here is stopped again; the exit status is CMD's.
#
# KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 lets test clients use KWin's fake-input
# protocol to press keys. KWin's own output goes to $session/kwin.log, shown
# when CMD fails. PELLORY_KWIN_OUTPUTS, PELLORY_KWIN_WIDTH and
# PELLORY_KWIN_HEIGHT override the number of outputs (2) and their size.
#
# KWin composites with QPainter here. Without a GPU its OpenGL compositor runs
# on llvmpipe, and repainting two software-rendered outputs after every window
# move costs some 60 ms of CPU, which would drown what the tests and benchmarks
# measure; window management is the same with either compositor.
# PELLORY_KWIN_COMPOSE=O2 brings OpenGL back.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
fi
# shellcheck source=../desktop/test-apps.sh
. "$(dirname "$(realpath "$0")")/../desktop/test-apps.sh"
run_listing_alone "$@"

log() { echo "run-on-kwin: $*" >&2; }

kwin=$(command -v kwin_wayland) || {
    log "kwin_wayland is not installed (Debian package kwin-wayland)"
    exit 1
}
session=$(mktemp -d "${TMPDIR:-/tmp}/pellory-kwin.XXXXXX") || exit 1
cleanup() {
    if [ "${PELLORY_DESKTOP_KEEP:-0}" = "1" ]; then
        log "kept $session"
    else
        rm -rf "$session"
    fi
}
trap cleanup EXIT

use_private_home "$session"
mkdir "$session/bin"
# Breeze 6 draws a one-pixel outline around every window, which widens the
# frame around a Wayland client's surface; without it KWin 6 frames windows
# as 5.27 does, and one set of expected sizes holds for both.
printf '[Common]\nOutlineIntensity=OutlineOff\n' >"$XDG_CONFIG_HOME/breezerc"
# Plasma 6 holds the pointer at the edge between two outputs for a while (an
# edge barrier), so a test's pointer moved across outputs would stop there.
printf '[EdgeBarrier]\nEdgeBarrier=0\nCornerBarrier=false\n' >"$XDG_CONFIG_HOME/kwinrc"
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=KDE
export KWIN_WAYLAND_NO_PERMISSION_CHECKS=1
export KWIN_COMPOSE="${PELLORY_KWIN_COMPOSE:-Q}"
export NO_AT_BRIDGE=1
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DESKTOP_STARTUP_ID SESSION_MANAGER QT_QPA_PLATFORM

# The installed binary carries a file capability that a container may refuse
# to execute; a plain copy drops it. KWin loads its own Qt platform plugin only
# into a program named kwin_wayland.
cp "$kwin" "$session/bin/kwin_wayland"

client=$(find_client "$(command -v "$1" 2>/dev/null || echo "$1")") || client=""
if [ -n "$client" ]; then
    export PELLORY_TEST_CLIENT="$client"
    write_test_entries "$client"
fi

# Inside the session: point the system bus at the private one, wait for KWin's
# D-Bus name, then run the command and hand its status back to KWin, whose own
# exit status becomes ours.
cat >"$session/inner.sh" <<'INNER'
#!/usr/bin/env bash
export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.kde.KWin 2>/dev/null | grep -q true && break
    sleep 0.05
done
echo "export WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" \
    >"$PELLORY_KWIN_SESSION/env"
INNER
# KWin reads options after the program's name as its own: the command goes
# into the script, quoted.
printf 'exec' >>"$session/inner.sh"
printf ' %q' "$@" >>"$session/inner.sh"
printf ' <&3 >&4 2>&5\n' >>"$session/inner.sh"
chmod +x "$session/inner.sh"
export PELLORY_KWIN_SESSION="$session"

# KWin starts the inner program with its own standard streams; keep ours on 3-5.
dbus-run-session -- "$session/bin/kwin_wayland" --virtual --xwayland --no-lockscreen \
    --socket "pellory-kwin-$$" --width "${PELLORY_KWIN_WIDTH:-1920}" --height "${PELLORY_KWIN_HEIGHT:-1080}" \
    --output-count "${PELLORY_KWIN_OUTPUTS:-2}" \
    --exit-with-session "$session/inner.sh" 3<&0 4>&1 5>&2 >"$session/kwin.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
    log "$1 ended with status $status; KWin said:"
    tail -n 20 "$session/kwin.log" >&2
fi
exit "$status"
