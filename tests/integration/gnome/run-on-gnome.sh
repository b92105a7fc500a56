#!/usr/bin/env bash
# run-on-gnome.sh CMD [ARGS...]
#
# Runs CMD in a private headless GNOME Shell session (Wayland, Xwayland on
# demand, two 1920x1080 virtual monitors side by side) with Pellory's Shell
# extension installed for the session's user and enabled before the shell
# starts: GNOME loads extensions only when it starts. A private D-Bus bus is
# the session bus and a second one stands in for the system bus (without one
# the shell ends when it finds systemd's seats). HOME is thrown away after.
#
# CMD gets WAYLAND_DISPLAY, DISPLAY (Xwayland), the buses,
# PELLORY_GNOME_SESSION (the session folder) and PELLORY_GNOME_SHELL_MAJOR (the
# shell's major version); it starts once the shell has loaded the extension. Its exit status is ours; the shell's own output goes
# to $session/shell.log, shown when CMD fails.
#
# PELLORY_GNOME_EXTENSION: the extension folder to install, or a folder of
# both forms (legacy/ and modules/, as the build lays them out) to take this
# shell's from (default: the build tree's, found above CMD). PELLORY_GNOME_EXTENSION_STATE: enabled
# (the default), disabled (installed, not enabled), absent (nothing
# installed), broken (enabled, but its entry fails when the shell loads it) or
# other-form (enabled, in the form of the other GNOME generation).
# PELLORY_GNOME_MONITORS: the number of virtual monitors (2).
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
fi
here=$(dirname "$(realpath "$0")")
# shellcheck source=../desktop/test-apps.sh
. "$here/../desktop/test-apps.sh"
run_listing_alone "$@"

log() { echo "run-on-gnome: $*" >&2; }

shell=$(command -v gnome-shell) || {
    log "gnome-shell is not installed (Debian package gnome-shell)"
    exit 1
}
major=$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
export PELLORY_GNOME_SHELL_MAJOR="$major"
uuid=pellory@pellory.com
state=${PELLORY_GNOME_EXTENSION_STATE:-enabled}
form=modules
[ "${major:-0}" -lt 45 ] && form=legacy
if [ "$state" = other-form ]; then
    [ "$form" = legacy ] && form=modules || form=legacy
fi
if [ -z "${PELLORY_GNOME_EXTENSION:-}" ]; then
    dir=$(dirname "$(realpath -m "$(command -v "$1" 2>/dev/null || echo "$1")")")
    while [ "$dir" != "/" ] && [ ! -d "$dir/gnome-shell/$form/$uuid" ]; do
        dir=$(dirname "$dir")
    done
    PELLORY_GNOME_EXTENSION="$dir/gnome-shell"
fi
# A folder of both forms, as the build lays them out: take this shell's.
if [ -d "$PELLORY_GNOME_EXTENSION/$form/$uuid" ]; then
    PELLORY_GNOME_EXTENSION="$PELLORY_GNOME_EXTENSION/$form/$uuid"
fi

session=$(mktemp -d "${TMPDIR:-/tmp}/pellory-gnome.XXXXXX") || exit 1
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    if [ "${PELLORY_DESKTOP_KEEP:-0}" = "1" ]; then
        log "kept $session"
    else
        rm -rf "$session"
    fi
}
trap cleanup EXIT

use_private_home "$session"
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=GNOME
export NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=keyfile
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DESKTOP_STARTUP_ID SESSION_MANAGER QT_QPA_PLATFORM

client=$(find_client "$(command -v "$1" 2>/dev/null || echo "$1")") || client=""
if [ -n "$client" ]; then
    export PELLORY_TEST_CLIENT="$client"
    write_test_entries "$client"
fi

if [ "$state" != absent ]; then
    if [ ! -f "$PELLORY_GNOME_EXTENSION/metadata.json" ]; then
        log "no extension at $PELLORY_GNOME_EXTENSION"
        exit 1
    fi
    mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
    cp -r "$PELLORY_GNOME_EXTENSION" "$XDG_DATA_HOME/gnome-shell/extensions/$uuid"
    if [ "$state" = broken ]; then
        echo 'throw new Error("broken on purpose by run-on-gnome.sh");' \
            >>"$XDG_DATA_HOME/gnome-shell/extensions/$uuid/extension.js"
    fi
fi
if [ "$state" = enabled ] || [ "$state" = broken ] || [ "$state" = other-form ]; then
    gsettings set org.gnome.shell enabled-extensions "['$uuid']"
fi
# No welcome tour, no overview at start: the tests want plain windows.
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999' 2>/dev/null
export PELLORY_GNOME_SESSION="$session"

dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/system_bus" --nofork --nopidfile \
    >"$session/system-bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus"

monitors=()
for _ in $(seq "${PELLORY_GNOME_MONITORS:-2}"); do
    monitors+=(--virtual-monitor 1920x1080)
done
wayland=(--wayland)
[ "${major:-0}" -ge 45 ] && wayland=()

# Inside the session bus: start the shell, wait until it has finished starting
# (the extension system answers then), run the command, stop the shell.
cat >"$session/inner.sh" <<INNER
#!/usr/bin/env bash
"$shell" --headless ${wayland[*]} --wayland-display pellory-gnome-\$\$ ${monitors[*]} \
    >"$session/shell.log" 2>&1 &
shell_pid=\$!
ready=0
for _ in \$(seq 200); do
    if gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell.Extensions ShellVersion \
        >/dev/null 2>&1; then
        ready=1
        break
    fi
    kill -0 \$shell_pid 2>/dev/null || break
    sleep 0.05
done
if [ \$ready = 1 ] && [ "$state" != enabled ]; then
    # An installed extension has a state once the shell has read the folders.
    for _ in \$(seq 200); do
        [ "$state" = absent ] && break
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.gnome.Shell.Extensions.GetExtensionInfo $uuid 2>/dev/null | grep -q "'state'" && break
        sleep 0.05
    done
fi
if [ \$ready = 1 ] && [ "$state" = enabled ]; then
    # The extension's own bus name shows that the shell has loaded it.
    ready=0
    for _ in \$(seq 200); do
        if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner com.pellory.Pellory.Shell 2>/dev/null | grep -q true; then
            ready=1
            break
        fi
        kill -0 \$shell_pid 2>/dev/null || break
        sleep 0.05
    done
fi
if [ \$ready = 0 ]; then
    echo "run-on-gnome: GNOME Shell did not come up" >&2
    kill \$shell_pid 2>/dev/null; wait \$shell_pid 2>/dev/null
    exit 125
fi
export WAYLAND_DISPLAY=pellory-gnome-\$\$
# Xwayland starts when the first X client connects; it listens already.
export DISPLAY=\$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$session/shell.log" | head -n1)
[ -n "\$DISPLAY" ] || unset DISPLAY
XAUTHORITY=\$(ls "\$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
export XAUTHORITY
echo "export WAYLAND_DISPLAY=\$WAYLAND_DISPLAY DISPLAY=\${DISPLAY:-} DBUS_SESSION_BUS_ADDRESS=\$DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS=\$DBUS_SYSTEM_BUS_ADDRESS XAUTHORITY=\$XAUTHORITY" \
    >"$session/env"
"\$@"
status=\$?
kill \$shell_pid 2>/dev/null; wait \$shell_pid 2>/dev/null
exit \$status
INNER
chmod +x "$session/inner.sh"

status=125
for attempt in 1 2; do
    dbus-run-session -- "$session/inner.sh" "$@"
    status=$?
    # A shell that hung while starting is started once more (seen once in six starts on 43).
    [ $status -eq 125 ] || break
    log "attempt $attempt: the shell did not start; shell said:"
    tail -n 20 "$session/shell.log" >&2
done
if [ $status -ne 0 ]; then
    log "$1 ended with status $status; GNOME Shell said:"
    tail -n 30 "$session/shell.log" >&2
fi
exit "$status"
