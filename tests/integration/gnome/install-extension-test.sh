#!/usr/bin/env bash
# install-extension-test.sh SCRIPT FORMS
#
# Runs inside run-on-gnome.sh: checks what `make run`'s extension installer
# (SCRIPT, given the build's FORMS folder) does to a private HOME against a
# running GNOME Shell. PELLORY_GNOME_EXTENSION_STATE says which session this
# is: absent (the shell started without the extension) or enabled (the shell
# loaded this build's copy from the user's folder).
set -uo pipefail
script=$1 forms=$2
uuid=pellory@pellory.com
form=modules
[ "$PELLORY_GNOME_SHELL_MAJOR" -lt 45 ] && form=legacy
build_copy=$forms/$form/$uuid
user_copy=$XDG_DATA_HOME/gnome-shell/extensions/$uuid
login="log out and back in once"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
install() { # runs the installer; its output in $out, its status in $status
    out=$(bash "$script" "$@" 2>&1)
    status=$?
}
same_as_build() { diff -r -q "$build_copy" "$user_copy" >/dev/null 2>&1; }
one_login_line() { [ "$(wc -l <<<"$out")" = 1 ] && grep -q "$login" <<<"$out"; }

case ${PELLORY_GNOME_EXTENSION_STATE:-enabled} in
absent)
    # Not a GNOME session: no shell on the bus, another desktop's name.
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent XDG_CURRENT_DESKTOP=KDE install "$forms"
    [ $status = 0 ] && [ -z "$out" ] || fail "outside GNOME it said \"$out\" (status $status)"
    [ -e "$user_copy" ] && fail "outside GNOME it installed the extension"

    # A build folder without the extension: a clear error, nothing written.
    install "$PELLORY_GNOME_SESSION/no-build"
    [ $status = 1 ] && grep -q "build first" <<<"$out" || fail "without a build: \"$out\" (status $status)"
    [ -e "$user_copy" ] && fail "without a build it installed something"
    [ "$(gsettings get org.gnome.shell enabled-extensions)" = "@as []" ] || fail "without a build it enabled the extension"

    # This build's copy in a system folder is what the shell reads: nothing is
    # copied, the extension is enabled, and the shell has still to load it.
    system=$PELLORY_GNOME_SESSION/system
    mkdir -p "$system/gnome-shell/extensions"
    cp -r "$build_copy" "$system/gnome-shell/extensions/"
    XDG_DATA_DIRS=$system:/usr/share install "$forms"
    [ $status = 0 ] || fail "with a system copy: status $status: $out"
    [ -e "$user_copy" ] && fail "a system copy of this build was copied again"
    one_login_line || fail "with a system copy, no single log-out line: \"$out\""
    gsettings reset org.gnome.shell enabled-extensions

    # Installed for the user and enabled beside what the user enabled already;
    # taken off the disabled ones, where it would stay off.
    gsettings set org.gnome.shell enabled-extensions "['other@example.org']"
    gsettings set org.gnome.shell disabled-extensions "['$uuid', 'off@example.org']"
    install "$forms"
    [ $status = 0 ] || fail "installing: status $status: $out"
    same_as_build || fail "the user's copy is not the build's $form form"
    [ -z "$(find "$user_copy" ! -user "$(id -u)" -o ! -perm -u+r)" ] || fail "the copy is not the user's own"
    [ "$(gsettings get org.gnome.shell enabled-extensions)" = "['other@example.org', '$uuid']" ] ||
        fail "enabled-extensions: $(gsettings get org.gnome.shell enabled-extensions)"
    [ "$(gsettings get org.gnome.shell disabled-extensions)" = "['off@example.org']" ] ||
        fail "disabled-extensions: $(gsettings get org.gnome.shell disabled-extensions)"
    one_login_line || fail "after installing, no single log-out line: \"$out\""

    # Another version in the user's folder is replaced whole.
    echo "// another version" >>"$user_copy/service.js"
    echo "left over" >"$user_copy/old.js"
    install "$forms"
    same_as_build || fail "another version was not replaced: $(diff -r "$build_copy" "$user_copy")"
    one_login_line || fail "after replacing, no single log-out line: \"$out\""

    # Once more with all in place: the shell still runs without it, so the log-out line stays.
    install "$forms"
    [ $status = 0 ] && one_login_line || fail "run again: \"$out\" (status $status)"
    [ "$(gsettings get org.gnome.shell enabled-extensions)" = "['other@example.org', '$uuid']" ] ||
        fail "run again, enabled-extensions: $(gsettings get org.gnome.shell enabled-extensions)"
    ;;
enabled)
    # The shell runs this build's extension: nothing to do, nothing to say.
    install "$forms"
    [ $status = 0 ] && [ -z "$out" ] || fail "with the extension running: \"$out\" (status $status)"

    # A newer build while the shell runs the older one: installed, and only a new login loads it.
    echo "// an older build" >>"$user_copy/service.js"
    install "$forms"
    same_as_build || fail "the older build was not replaced"
    one_login_line || fail "while the shell runs an older build, no single log-out line: \"$out\""
    ;;
*)
    fail "no checks for state $PELLORY_GNOME_EXTENSION_STATE"
    ;;
esac

[ $failures = 0 ] || exit 1
echo "the extension installer checks out"
