#!/usr/bin/env bash
# install-gnome-extension.sh FORMS
#
# In a GNOME session, makes GNOME Shell load the extension this build made.
# FORMS is the build's folder of both forms (<build>/gnome-shell, holding
# legacy/UUID and modules/UUID). Unless the copy GNOME Shell reads (the user's
# extension folder first, then the system's) is already the one of this build
# in the form the running shell loads, that form is copied into the user's
# folder. The extension is then added to the user's enabled extensions, and
# when the running shell has not loaded it, one line says to log out and back
# in once: GNOME Shell reads extension folders only when it starts.
#
# Runs as the user whose session it is (their HOME, their session bus).
# Outside GNOME it does nothing. Exit status 1 when the extension could not
# be installed or enabled, with the reason on stderr.
set -uo pipefail

uuid=pellory@pellory.com
say() { echo "pellory: $*"; }
fail() {
    echo "pellory: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: $0 FORMS"
forms=$1

shell_call() { # method args...
    gdbus call --session --timeout 3 --dest org.gnome.Shell --object-path /org/gnome/Shell --method "$@" 2>/dev/null
}

# The session counts as GNOME's by its name, or by a GNOME Shell on its bus
# (a session started without the variable, or through sudo without it).
shell_on_bus=0
if command -v gdbus >/dev/null 2>&1 && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}${XDG_RUNTIME_DIR:-}" ] &&
    gdbus call --session --timeout 3 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.gnome.Shell 2>/dev/null | grep -q true; then
    shell_on_bus=1
fi
case ":${XDG_CURRENT_DESKTOP:-}:" in
*:GNOME:* | *:gnome:*) ;;
*) [ $shell_on_bus = 1 ] || exit 0 ;;
esac

# The running shell's version decides the form; without one on the bus, the installed shell's.
version=""
[ $shell_on_bus = 1 ] &&
    version=$(shell_call org.freedesktop.DBus.Properties.Get org.gnome.Shell.Extensions ShellVersion |
        sed -n "s/^(<'\([0-9]*\).*/\1/p")
if [ -z "$version" ] && command -v gnome-shell >/dev/null 2>&1; then
    version=$(gnome-shell --version 2>/dev/null | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
fi
[ -n "$version" ] || fail "cannot tell which GNOME Shell runs: its extension is not installed"
form=modules
[ "$version" -lt 45 ] && form=legacy
source=$forms/$form/$uuid
[ -f "$source/metadata.json" ] || fail "no GNOME Shell extension at $source: build first (make build)"

# GNOME Shell takes the first folder holding the extension: the user's, then
# each system data folder in order.
user_folder=${XDG_DATA_HOME:-$HOME/.local/share}
case $user_folder in /*) ;; *) user_folder=$HOME/.local/share ;; esac
user_copy=$user_folder/gnome-shell/extensions/$uuid
read_copy=""
IFS=: read -r -a system_folders <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for folder in "$user_folder" "${system_folders[@]}"; do
    if [ -n "$folder" ] && [ -f "$folder/gnome-shell/extensions/$uuid/metadata.json" ]; then
        read_copy=$folder/gnome-shell/extensions/$uuid
        break
    fi
done

copied=0
if [ -z "$read_copy" ] || ! diff -r -q "$source" "$read_copy" >/dev/null 2>&1; then
    # Into a fresh folder beside it, then in place: a shell starting meanwhile
    # never reads half a copy, and nothing of another version stays behind.
    mkdir -p "$(dirname "$user_copy")" || fail "cannot create $(dirname "$user_copy")"
    fresh=$(mktemp -d "$user_copy.new.XXXXXX") || fail "cannot write in $(dirname "$user_copy")"
    if ! cp -r "$source/." "$fresh/" || ! chmod 755 "$fresh"; then
        rm -rf "$fresh"
        fail "cannot copy the extension into $(dirname "$user_copy")"
    fi
    if ! rm -rf "$user_copy" || ! mv "$fresh" "$user_copy"; then
        rm -rf "$fresh"
        fail "cannot replace $user_copy"
    fi
    copied=1
fi

command -v gsettings >/dev/null 2>&1 || fail "gsettings is missing (Debian package libglib2.0-bin): cannot enable the extension"
enabled=$(gsettings get org.gnome.shell enabled-extensions 2>&1) ||
    fail "cannot read GNOME Shell's enabled extensions: $enabled"
if [[ $enabled != *"'$uuid'"* ]]; then
    case $enabled in
    "@as []" | "[]") enabled="['$uuid']" ;;
    *) enabled="${enabled%]}, '$uuid']" ;;
    esac
    error=$(gsettings set org.gnome.shell enabled-extensions "$enabled" 2>&1) ||
        fail "cannot enable the extension in GNOME Shell's settings: $error"
    # Without the session bus dconf drops the write and gsettings still succeeds.
    [[ $(gsettings get org.gnome.shell enabled-extensions 2>/dev/null) == *"'$uuid'"* ]] ||
        fail "cannot enable the extension in GNOME Shell's settings (is the session bus reachable?) ${error}"
fi
disabled=$(gsettings get org.gnome.shell disabled-extensions 2>/dev/null)
if [[ $disabled == *"'$uuid'"* ]]; then
    # Listed there, it stays off whatever enabled-extensions says.
    disabled=$(sed -e "s/'$uuid'//; s/\[, */[/; s/, *,/,/; s/, *\]/]/; s/^\[\]$/@as []/" <<<"$disabled")
    gsettings set org.gnome.shell disabled-extensions "$disabled" 2>/dev/null ||
        fail "cannot take the extension off GNOME Shell's disabled extensions"
fi
if [ "$(gsettings get org.gnome.shell disable-user-extensions 2>/dev/null)" = true ]; then
    say "GNOME Shell extensions are turned off: turn them on in the Extensions app, then log out and back in once"
    exit 0
fi

# What the running shell made of it: 1 is running, 3 failed (ExtensionState).
state=""
if [ $shell_on_bus = 1 ]; then
    state=$(shell_call org.gnome.Shell.Extensions.GetExtensionInfo "$uuid" |
        sed -n "s/.*'state': <\([0-9]*\)\(\.[0-9]*\)\?>.*/\1/p")
fi
if [ $copied = 0 ] && [ "$state" = 1 ]; then
    exit 0
fi
if [ $copied = 0 ] && [ "$state" = 3 ]; then
    say "GNOME Shell could not start Pellory's extension (gnome-extensions info $uuid says why)"
    exit 0
fi
if [ $copied = 1 ]; then
    say "installed Pellory's GNOME Shell extension in $user_copy and enabled it: log out and back in once so that GNOME Shell loads it"
else
    say "Pellory's GNOME Shell extension is installed and enabled: log out and back in once so that GNOME Shell loads it"
fi
