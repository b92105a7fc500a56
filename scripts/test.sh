#!/usr/bin/env bash
# Every test: unit and integration tests of the normal build, the unit tests
# again under AddressSanitizer/UBSan, and a bounded fuzzing run.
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
