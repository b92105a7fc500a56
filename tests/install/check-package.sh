#!/usr/bin/env bash
# check-package.sh BUILD_DIR VERSION
#
# Builds the Debian package from the build tree into a temporary folder and
# checks its name, its files and its Depends, then installs and removes it in a
# throw-away dpkg root (never the machine's own): every file lands under /usr
# and the removal leaves none behind. Exit status 77 (skipped) without the
# Debian tools the package needs.
set -uo pipefail

build=$1 version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/pellory-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

for tool in dpkg-deb dpkg-shlibdeps file cpack; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool missing (packages dpkg-dev, file)"
        exit 77
    fi
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
deb=$work/out/pellory_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
    echo "FAIL: no $(basename "$deb"); cpack made: $(cd "$work/out" && ls -- *.deb 2>/dev/null)" >&2
    exit 1
fi

# --- control fields ---------------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = pellory ] || fail "Package is not pellory"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
# The libraries the binary links, as dpkg-shlibdeps names them, and the Qt
# platform plugin it loads at run time.
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6svg6 libxcb1 libxcb-randr0 \
    libglib2.0-0 liblz4-1 libstdc++6 libc6 qt6-qpa-plugins; do
    grep -qxF -- "$package" <<<"$depends_names" || fail "Depends lacks $package"
done
grep -q '\$' <<<"$depends" && fail "Depends holds an unresolved substitution"

# --- files ------------------------------------------------------------------------------
expected="/usr/bin/pellory
/usr/libexec/pellory/pellory-command
/usr/libexec/pellory/pellory-desktop
/usr/share/applications/com.pellory.Pellory.desktop
/usr/share/bash-completion/completions/pellory
/usr/share/fish/vendor_completions.d/pellory.fish
/usr/share/gnome-shell/extensions/pellory@pellory.com/com.pellory.Pellory-symbolic.svg
/usr/share/gnome-shell/extensions/pellory@pellory.com/extension.js
/usr/share/gnome-shell/extensions/pellory@pellory.com/metadata.json
/usr/share/gnome-shell/extensions/pellory@pellory.com/service.js
/usr/share/icons/hicolor/scalable/apps/com.pellory.Pellory.svg
/usr/share/icons/hicolor/symbolic/apps/com.pellory.Pellory-symbolic.svg
/usr/share/man/man1/pellory.1.gz
/usr/share/metainfo/com.pellory.Pellory.metainfo.xml
/usr/share/pellory/gnome-shell/legacy/pellory@pellory.com/com.pellory.Pellory-symbolic.svg
/usr/share/pellory/gnome-shell/legacy/pellory@pellory.com/extension.js
/usr/share/pellory/gnome-shell/legacy/pellory@pellory.com/metadata.json
/usr/share/pellory/gnome-shell/legacy/pellory@pellory.com/service.js
/usr/share/pellory/gnome-shell/modules/pellory@pellory.com/com.pellory.Pellory-symbolic.svg
/usr/share/pellory/gnome-shell/modules/pellory@pellory.com/extension.js
/usr/share/pellory/gnome-shell/modules/pellory@pellory.com/metadata.json
/usr/share/pellory/gnome-shell/modules/pellory@pellory.com/service.js
/usr/share/zsh/vendor-completions/_pellory"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort)
if [ "$files" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$files") >&2
    fail "the package holds other files than expected"
fi
for binary in usr/bin/pellory usr/libexec/pellory/pellory-command usr/libexec/pellory/pellory-desktop; do
    dpkg-deb --fsys-tarfile "$deb" | tar -x -O "./$binary" >"$work/binary"
    file -b "$work/binary" | grep -q "not stripped" && fail "/$binary is not stripped"
done

# --- install and remove in a private dpkg root ---------------------------------------------
# The dependencies live in the machine's database, not in this one: --force-depends.
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
: >"$root/var/lib/dpkg/status"
dpkg_here() { dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1; }
if dpkg_here --install "$deb"; then
    while read -r path; do
        [ -f "$root$path" ] || fail "not installed by dpkg: $path"
    done <<<"$expected"
    dpkg_here --remove pellory || fail "dpkg --remove failed"
    left=$(find "$root/usr" -type f 2>/dev/null)
    [ -z "$left" ] || fail "left after removal: $left"
else
    cat "$work/dpkg.log" >&2
    fail "dpkg --install failed"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "$(basename "$deb") checks out"
