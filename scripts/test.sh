#!/usr/bin/env bash
# Every test: unit and integration tests of the normal build, the unit tests
# again under AddressSanitizer/UBSan, a bounded fuzzing run, and on a Debian 12
# host the build, the unit tests, the KWin tests (against KWin 6) and the
# GNOME tests (against GNOME Shell 48) in a Debian 13 root.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== unit and integration tests"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
make --no-print-directory sanitize BUILD="$build"

echo "== fuzzing"
make --no-print-directory fuzz BUILD="$build"

echo "== Debian 13: build, unit, KWin 6 and GNOME 48 tests, and the screens a command reads beside Qt 6.8's"
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ]; then
    echo "the host is Debian 13: the tests above ran against its KWin 6 and GNOME 48"
else
    PELLORY_DEBIAN13_DIR="$build/debian13" bash scripts/debian13.sh test unit kwin gnome qtscreens
fi
