#!/usr/bin/env bash
# Starts Pellory on the user's display, or on a private virtual desktop when
# there is no display.
set -euo pipefail
binary=${1:-build/app/pellory}
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$binary"
fi
exec "$root/tests/integration/desktop/run-on-desktop.sh" --interactive "$binary"
