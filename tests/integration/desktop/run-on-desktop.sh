#!/usr/bin/env bash
# run-on-desktop.sh [--interactive] CMD [ARGS...]
#
# Runs CMD on a private virtual desktop: its own Xvfb (3840x1080, on a display
# number that it locks so parallel runs never collide), openbox, a
# private D-Bus bus that stands in for both the session and the system bus, and
# a throw-away HOME with XDG folders holding desktop entries for the test
# client. Everything started here is stopped again; the exit status is CMD's.
#
# --interactive also starts a tray (trayer) and a few sample windows, and keeps
# the desktop up until this script is interrupted, so a person can look at it.
#
# The test client is found through $PELLORY_TEST_CLIENT, else next to CMD in a
# build tree (<build>/tests/integration/desktop/pellory-test-client).
set -uo pipefail

interactive=0
if [ "${1:-}" = "--interactive" ]; then
    interactive=1
    shift
fi
if [ $# -eq 0 ] && [ $interactive -eq 0 ]; then
    echo "usage: $0 [--interactive] CMD [ARGS...]" >&2
    exit 2
fi

# shellcheck source=test-apps.sh
. "$(dirname "$(realpath "$0")")/test-apps.sh"
run_listing_alone "$@"

session=$(mktemp -d "${TMPDIR:-/tmp}/pellory-desktop.XXXXXX") || exit 1
started=() # pids, stopped in reverse order

log() { echo "run-on-desktop: $*" >&2; }

stop_all() {
    local i pid watchdog
    [ ${#started[@]} -gt 0 ] || return 0
    # Clients first, the X server last, all at once; a watchdog kills whatever
    # has not left after two seconds.
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill -TERM "${started[i]}" 2>/dev/null
    done
    (
        nap=""
        trap '[ -z "$nap" ] || kill "$nap" 2>/dev/null; exit 0' TERM
        sleep 2 &
        nap=$!
        wait "$nap" && kill -KILL "${started[@]}" 2>/dev/null
    ) &
    watchdog=$!
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null
    done
    kill "$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null
    started=()
    if [ "${PELLORY_DESKTOP_KEEP:-0}" = "1" ]; then
        log "kept $session"
    else
        rm -rf "$session"
    fi
}

cmd_pid=""
on_signal() {
    [ -n "$cmd_pid" ] && kill -TERM "$cmd_pid" 2>/dev/null
    exit 130 # the EXIT trap stops the rest
}
trap stop_all EXIT
trap on_signal INT TERM HUP

# Waits up to $2 seconds for command $1 to succeed.
# Each try is bounded too: a client can hang on a display socket that a
# departing X server (another session's Xwayland) still holds.
wait_for() {
    local deadline=$((SECONDS + $2))
    until timeout 3 bash -c "$1" >/dev/null 2>&1; do
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# --- environment: nothing of the caller's desktop leaks in ---------------------
use_private_home "$session"
export XAUTHORITY="$HOME/.Xauthority"
export QT_QPA_PLATFORM=xcb
export NO_AT_BRIDGE=1 # keeps GTK programs from starting an accessibility bus
unset WAYLAND_DISPLAY DESKTOP_STARTUP_ID XDG_SESSION_TYPE XDG_CURRENT_DESKTOP SESSION_MANAGER

# --- D-Bus: one private bus for the session and the system -----------------------
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    >"$session/dbus.log" 2>&1 &
started+=($!)
if ! wait_for "test -S '$XDG_RUNTIME_DIR/bus'" 5; then
    log "dbus-daemon did not start:"
    cat "$session/dbus.log" >&2
    exit 1
fi
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"

# --- the test client ----------------------------------------------------------------
client=$(find_client "$(command -v "${1:-}" 2>/dev/null || echo "${1:-}")") || client=""

# --- X server and window manager ------------------------------------------------
# The server gets an explicit display number so that it takes the lock file
# /tmp/.X<n>-lock: with -displayfd Xvfb takes none, and a GNOME Shell or KWin
# starting meanwhile (they choose their Xwayland display by lock file) could
# then claim the same number. Numbers from 100 up keep clear of those, which
# count from 0. A number another server holds makes Xvfb exit at once, and the
# next one is tried; a server that answers is also checked to run openbox.
# -noreset: by default the server resets when its last client leaves, and drops
# whoever connects meanwhile; the probes here are such last clients, and openbox
# connecting right after one failed to open the display.
stop_pid() {
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    local i
    for i in "${!started[@]}"; do
        [ "${started[i]}" = "$1" ] && unset 'started[i]'
    done
    started=("${started[@]}")
}

# openbox announces itself before it handles the windows mapped while it is
# starting, and can lose such a window's map request for good (the window then
# never shows). A window of the test client that it frames and maps proves that
# it handles them now; the probe is gone again before the command starts.
wm_maps_windows() {
    [ -n "$client" ] || return 0
    local try probe ready="$session/probe-ready"
    for try in 1 2 3 4 5; do
        rm -f "$ready"
        "$client" --class pellory-probe,PelloryProbe --title probe --geometry 10x10+0+0 \
            --ready-file "$ready" >/dev/null 2>&1 &
        probe=$!
        wait_for "test -s '$ready'" 2
        kill -KILL "$probe" 2>/dev/null
        wait "$probe" 2>/dev/null
        if [ -s "$ready" ]; then
            wait_for "! xprop -root _NET_CLIENT_LIST | grep -q 0x" 5
            return
        fi
    done
    return 1
}

start_x_and_wm() {
    local x="" wm n tries
    for tries in $(seq 20); do
        n=$((100 + RANDOM % 900))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 3840x1080x24 -nolisten tcp -noreset >>"$session/xvfb.log" 2>&1 &
        x=$!
        started+=("$x")
        export DISPLAY=":$n"
        # A server that gave up stays a zombie until waited for.
        wait_for "! ps -o stat= -p $x | grep -qv Z || xprop -root _NET_SUPPORTED" 10
        ps -o stat= -p "$x" | grep -qv Z && break
        stop_pid "$x"
        x=""
    done
    if [ -z "$x" ]; then
        log "Xvfb found no free display"
        return 1
    fi
    if ! timeout 3 xprop -root _NET_SUPPORTED >/dev/null 2>&1; then
        log "display $DISPLAY does not answer"
        stop_pid "$x"
        return 1
    fi
    openbox >>"$session/openbox.log" 2>&1 &
    wm=$!
    started+=("$wm")
    if ! wait_for "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" 10; then
        log "openbox did not start on $DISPLAY (X server $(kill -0 "$x" 2>/dev/null && echo alive || echo gone)):"
        cat "$session/openbox.log" >&2
        stop_pid "$wm"
        stop_pid "$x"
        return 1
    fi
    if ! wm_maps_windows; then
        log "openbox on $DISPLAY does not map new windows"
        stop_pid "$wm"
        stop_pid "$x"
        return 1
    fi
}

attempt=0
until start_x_and_wm; do
    attempt=$((attempt + 1))
    if [ $attempt -ge 3 ]; then
        log "no desktop after $attempt attempts; the X server said:"
        cat "$session/xvfb.log" >&2
        exit 1
    fi
    log "starting the desktop again"
done

# --- the test client's desktop entries ---------------------------------------------
if [ -n "$client" ]; then
    export PELLORY_TEST_CLIENT="$client"
    write_test_entries "$client"
else
    log "test client not found (set PELLORY_TEST_CLIENT); no desktop entries written"
fi

{
    echo "export DISPLAY=$DISPLAY"
    echo "export DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
    echo "export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS"
    for v in HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; do
        echo "export $v=${!v}"
    done
    [ -n "$client" ] && echo "export PELLORY_TEST_CLIENT=$client"
} >"$session/env"

# --- interactive extras ------------------------------------------------------------
if [ $interactive -eq 1 ]; then
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
        --transparent false >"$session/trayer.log" 2>&1 &
    started+=($!)
    xclock -geometry 200x200+1200+300 >/dev/null 2>&1 &
    started+=($!)
    xterm -geometry 80x24+100+100 >/dev/null 2>&1 &
    started+=($!)
    if [ -n "$client" ]; then
        "$client" --class pellory-test-alpha,PelloryAlpha --title "Alpha %n" --windows 2 \
            --geometry 500x300+2000+150 >/dev/null 2>&1 &
        started+=($!)
    fi
    cat >&2 <<EOF
run-on-desktop: virtual desktop $DISPLAY is up (3840x1080).
  Use it from another shell:   source $session/env
  Screenshot:                  DISPLAY=$DISPLAY import -window root /tmp/desktop.png
  Click or type:               DISPLAY=$DISPLAY xdotool mousemove X Y click 1
  List windows:                DISPLAY=$DISPLAY wmctrl -lpGx
Interrupt (Ctrl+C) or kill $$ to stop it.
EOF
fi

# --- the command --------------------------------------------------------------------
status=0
if [ $# -gt 0 ]; then
    "$@" &
    cmd_pid=$!
    # `wait` returns early on a trapped signal, so the traps run at once.
    wait "$cmd_pid"
    status=$?
    cmd_pid=""
fi
if [ $interactive -eq 1 ]; then
    [ $# -gt 0 ] && log "$1 ended with status $status; the desktop stays up until interrupted"
    while true; do
        sleep 3600 &
        started+=($!)
        wait $!
    done
fi
exit "$status"
