#!/usr/bin/env bash
# check-install.sh BUILD_DIR PREFIX VERSION SOURCE_DIR
#
# Installs the build into a temporary DESTDIR under PREFIX and checks what a
# desktop and a user get from it: the desktop entry and the AppStream file
# validate and name the installed icon and binary, the icons parse as SVG, the
# manual page renders without warnings and documents every command, option and
# environment variable, the binary reports its version, and the bash, zsh and
# fish completions load in their shells and complete the commands and the
# workspace names that `pellory list` prints. A missing validator or shell is
# skipped with a note (scripts/install-deps.sh installs them all).
set -uo pipefail

build=$1 prefix=$2 version=$3 source=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pellory-install.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
skip() { echo "SKIP: $*"; }
have() { command -v "$1" >/dev/null 2>&1; }

if ! DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi
root=$work/root$prefix
if [ "$prefix" = /usr ]; then zshdir=share/zsh/vendor-completions; else zshdir=share/zsh/site-functions; fi

desktop=$root/share/applications/com.pellory.Pellory.desktop
metainfo=$root/share/metainfo/com.pellory.Pellory.metainfo.xml
icon=$root/share/icons/hicolor/scalable/apps/com.pellory.Pellory.svg
symbol=$root/share/icons/hicolor/symbolic/apps/com.pellory.Pellory-symbolic.svg
manual=$root/share/man/man1/pellory.1.gz
binary=$root/bin/pellory
bash_completion=$root/share/bash-completion/completions/pellory
zsh_completion=$root/$zshdir/_pellory
fish_completion=$root/share/fish/vendor_completions.d/pellory.fish

for file in "$binary" "$desktop" "$metainfo" "$icon" "$symbol" "$manual" \
    "$bash_completion" "$zsh_completion" "$fish_completion"; do
    [ -f "$file" ] || fail "not installed: ${file#"$work/root"}"
done
[ -x "$binary" ] || fail "the binary is not executable"
[ $failures -eq 0 ] || exit 1

# --- GNOME Shell extension ------------------------------------------------------------
# The system extension folder holds the form the shell found at build time; both
# forms stay in Pellory's own folder for a shell of the other generation.
uuid=pellory@pellory.com
for folder in "$root/share/gnome-shell/extensions/$uuid" "$root/share/pellory/gnome-shell/legacy/$uuid" \
    "$root/share/pellory/gnome-shell/modules/$uuid"; do
    for file in metadata.json extension.js service.js com.pellory.Pellory-symbolic.svg; do
        [ -f "$folder/$file" ] || fail "not installed: ${folder#"$work/root"}/$file"
    done
    grep -q "\"uuid\": \"$uuid\"" "$folder/metadata.json" 2>/dev/null || fail "${folder#"$work/root"}: metadata.json names another uuid"
    # The top-bar button shows the icon file the body names, from its own folder.
    button_icon=$(grep -o '[A-Za-z0-9_.-]*-symbolic\.svg' "$folder/service.js" 2>/dev/null | head -n1)
    [ -n "$button_icon" ] && [ -f "$folder/$button_icon" ] ||
        fail "${folder#"$work/root"}: the top-bar button's icon ${button_icon:-(none named)} is not there"
done
grep -q '^import ' "$root/share/pellory/gnome-shell/modules/$uuid/extension.js" ||
    fail "the module form's entry imports nothing"
grep -q '^export {PelloryService};' "$root/share/pellory/gnome-shell/modules/$uuid/service.js" ||
    fail "the module form's body exports nothing"
grep -q 'imports.misc.extensionUtils' "$root/share/pellory/gnome-shell/legacy/$uuid/extension.js" ||
    fail "the legacy form's entry does not use the legacy importer"
if grep -q '^export ' "$root/share/pellory/gnome-shell/legacy/$uuid/service.js"; then
    fail "the legacy form's body has an export, which GNOME 43 refuses"
fi
[ $failures -eq 0 ] || exit 1

# --- desktop entry --------------------------------------------------------------------
key() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
if have desktop-file-validate; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    skip "desktop-file-validate missing (package desktop-file-utils)"
fi
for name in Categories Keywords StartupWMClass Icon Exec; do
    [ -n "$(key "$name")" ] || fail "the desktop entry has no $name"
done
# One id names the entry, its icon, the AppStream component, the D-Bus name and
# the windows' class (the identifier Pellory gives its own windows), as GNOME
# expects; the menu starts the installed binary.
appid=com.pellory.Pellory
[ "$(key Icon)" = $appid ] || fail "Icon=$(key Icon), but the icon is installed as $appid"
[ "$(key Exec)" = pellory ] || fail "Exec=$(key Exec), but the binary is installed as pellory"
[ "$(key StartupWMClass)" = $appid ] || fail "StartupWMClass=$(key StartupWMClass)"

# --- AppStream --------------------------------------------------------------------------
if have appstreamcli; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
        { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
else
    skip "appstreamcli missing (package appstream)"
fi
xpath() { xmllint --xpath "$2" "$1" 2>/dev/null; } # file expression
if have xmllint; then
    [ "$(xpath "$metainfo" 'string(/component/launchable[@type="desktop-id"])')" = $appid.desktop ] ||
        fail "the metainfo launches another desktop entry than $appid.desktop"
    [ "$(xpath "$metainfo" 'string(/component/id)')" = $appid ] || fail "the metainfo's id is not $appid"
    [ "$(xpath "$metainfo" 'string(/component/provides/binary)')" = pellory ] ||
        fail "the metainfo names another binary"
    # The newest release comes first; a version bump without a release note is caught here.
    [ "$(xpath "$metainfo" 'string(/component/releases/release[1]/@version)')" = "$version" ] ||
        fail "the newest release in the metainfo is not $version"

    # --- icons --------------------------------------------------------------------------
    for svg in "$icon" "$symbol"; do
        [ "$(xpath "$svg" 'concat(namespace-uri(/*), " ", local-name(/*))')" = "http://www.w3.org/2000/svg svg" ] ||
            fail "not an SVG image: ${svg#"$root/"}"
        [ -n "$(xpath "$svg" 'string(/*/@viewBox)')" ] || fail "no viewBox, the icon would not scale: ${svg#"$root/"}"
    done
else
    skip "xmllint missing (package libxml2-utils): metainfo fields and icons unchecked"
fi

# --- manual page --------------------------------------------------------------------------
if have man; then
    LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$manual" >"$work/manual.txt" 2>"$work/manual.err" ||
        fail "man -l cannot render the page"
    [ -s "$work/manual.err" ] && { cat "$work/manual.err" >&2; fail "the manual page renders with warnings"; }
    for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS HOTKEYS "EXIT STATUS" ENVIRONMENT FILES; do
        grep -q "^$section\$" "$work/manual.txt" || fail "the manual has no $section section"
    done
    grep -q "Pellory $version" "$work/manual.txt" || fail "the manual does not carry version $version"
    # Everything the usage text offers and every variable the code reads is documented.
    "$binary" --help >"$work/help.txt"
    for word in $(sed -n -E 's/^  ([a-z]+)( .*)?$/\1/p' "$work/help.txt") \
        $(grep -o -E -- '--[a-z]+' "$work/help.txt" | sort -u); do
        grep -q -- "$word" "$work/manual.txt" || fail "the manual does not mention $word"
    done
    for variable in $(grep -rhoE '(qEnvironmentVariable(IsEmpty|IsSet)?|qgetenv|getenv)\("[A-Z_]+"\)' \
        "$source"/app "$source"/platform "$source"/store "$source"/workspace "$source"/observers \
        "$source"/automation "$source"/displays "$source"/model | grep -oE '"[A-Z_]+"' | tr -d '"' | sort -u); do
        grep -q -- "^       $variable\$" "$work/manual.txt" ||
            fail "the manual's ENVIRONMENT does not describe $variable"
    done
else
    skip "man missing (package man-db)"
fi

# --- the binary -------------------------------------------------------------------------------
[ "$("$binary" --version)" = "pellory $version" ] || fail "--version does not print \"pellory $version\""

# --- completions, fed by the installed binary from a saved list ----------------------------------
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_RUNTIME_DIR=$work/runtime PATH=$root/bin:$PATH
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_DATA_HOME/Pellory" "$XDG_CONFIG_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
cp "$here/states.json" "$XDG_DATA_HOME/Pellory/states.json"
pellory list >/dev/null || fail "pellory list cannot read the fixture"

# Each row: the line typed before Tab | the candidates expected, "/"-separated
# (each is a whole line of the shell's answer) | candidates that must not come.
cases=(
    "pellory |capture/restore/list/delete/displays|"
    "pellory res|restore|capture"
    "pellory restore |Desk/Morning Mail/Late — night|"
    "pellory delete mo|Morning Mail|Desk"
    "pellory restore --behavior |full/layout/launch|Desk"
    "pellory restore Desk ||Desk"
    "pellory list --|--json|--behavior"
)

check_shell() { # shell case-line output
    local shell=$1 typed expected unexpected item
    IFS='|' read -r typed expected unexpected _ <<<"$2"
    local IFS=/
    for item in $expected; do
        grep -qxF -- "$item" <<<"$3" || fail "$shell: \"$typed\" does not offer \"$item\" (got: ${3//$'\n'/, })"
    done
    for item in $unexpected; do
        grep -qxF -- "$item" <<<"$3" && fail "$shell: \"$typed\" offers \"$item\""
    done
}

for row in "${cases[@]}"; do
    typed=${row%%|*}
    # What readline shows after removing the quoting the completion adds.
    got=$(bash --norc --noprofile -c '
        source "$1"
        read -r -a COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _pellory
        for reply in "${COMPREPLY[@]}"; do eval "printf \"%s\n\" $reply"; done
    ' bash "$bash_completion" "$typed")
    check_shell bash "$row" "$got"
done

if have zsh; then
    typed_lines=()
    for row in "${cases[@]}"; do typed_lines+=("${row%%|*}"); done
    timeout 60 zsh -f "$here/zsh-complete.zsh" "$(dirname "$zsh_completion")" "${typed_lines[@]}" >"$work/zsh.out"
    for row in "${cases[@]}"; do
        # The answers come in the order of the lines, each closed by "<end>".
        got=$(sed '/^<end>$/q' "$work/zsh.out" | sed '$d')
        sed -i '1,/^<end>$/d' "$work/zsh.out"
        check_shell zsh "$row" "$got"
    done
else
    skip "zsh missing (package zsh)"
fi

if have fish; then
    for row in "${cases[@]}"; do
        got=$(fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$fish_completion" "${row%%|*}" |
            cut -f1)
        check_shell fish "$row" "$got"
    done
else
    skip "fish missing (package fish)"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed files check out"
