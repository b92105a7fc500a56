#!/usr/bin/env bash
# sandboxed-caller.sh: run inside run-on-gnome.sh. A process that looks like
# a Flatpak app to the shell (its root holds /.flatpak-info) takes Pellory's
# bus name and calls the extension: it must be refused, and a plain process
# holding the name after it must be served. Needs root (a private mount
# namespace and chroot); exits 77 (skipped) without it.
set -uo pipefail
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
    echo "sandboxed-caller: needs root and mount namespaces; skipped"
    exit 77
fi
python=/usr/bin/python3
caller=$(mktemp -d "${TMPDIR:-/tmp}/pellory-sandbox.XXXXXX")
trap 'rm -rf "$caller"' EXIT
cat >"$caller/call.py" <<'PY'
import sys, dbus
bus = dbus.SessionBus()
if bus.request_name('com.pellory.Pellory') != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    print('could not take the name'); sys.exit(2)
svc = dbus.Interface(bus.get_object('com.pellory.Pellory.Shell', '/com/pellory/Pellory/Shell'),
                     'com.pellory.Pellory.Shell1')
try:
    svc.GetInfo()
    print('served')
except dbus.DBusException as e:
    print('refused', e.get_dbus_name())
PY

# The sandbox: the host's system folders, the session's runtime folder and
# bus and the caller's folder, under a root of its own that carries the file
# Flatpak puts in every app's root.
root=$caller/root
mkdir -p "$root"
touch "$root/.flatpak-info"
sandboxed=$(unshare --mount --propagation private -- bash -c '
    root=$1 runtime=$2 caller=$3 python=$4
    for d in /usr /etc /lib /lib64 /bin /sbin "$runtime" "$caller"; do
        [ -e "$d" ] || continue
        mkdir -p "$root$d"
        mount --rbind "$d" "$root$d"
    done
    # The session bus may listen on a socket of its own outside those folders.
    socket=$(sed -n "s/^unix:path=\([^,]*\).*/\1/p" <<<"$DBUS_SESSION_BUS_ADDRESS")
    if [ -n "$socket" ] && [ ! -e "$root$socket" ]; then
        mkdir -p "$root$(dirname "$socket")"
        touch "$root$socket"
        mount --bind "$socket" "$root$socket"
    fi
    exec chroot "$root" "$python" "$caller/call.py"
' sandbox "$root" "$XDG_RUNTIME_DIR" "$caller" "$python")
plain=$("$python" "$caller/call.py")
echo "sandboxed caller: $sandboxed"
echo "plain caller: $plain"
[ "$sandboxed" = "refused org.freedesktop.DBus.Error.AccessDenied" ] && [ "$plain" = served ]
