#!/usr/bin/env bash
# Runs the benchmark programs; the desktop ones inside a private test desktop,
# the KWin ones inside a private headless KWin, the GNOME ones inside a
# private headless GNOME Shell.
set -euo pipefail
build=${1:-build}
root="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
for b in "$build"/tests/bench/bench_*; do
    [ -x "$b" ] || continue
    case "$(basename "$b")" in
        bench_desktop_*) "$root/tests/integration/desktop/run-on-desktop.sh" "$b" ;;
        bench_kwin_*) "$root/tests/integration/kwin/run-on-kwin.sh" "$b" ;;
        bench_gnome_*) "$root/tests/integration/gnome/run-on-gnome.sh" "$b" ;;
        *) "$b" ;;
    esac
done
