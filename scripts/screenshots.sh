#!/usr/bin/env bash
# screenshots.sh [BUILD_DIR] [OUT_DIR]
#
# Draws each scene of the interface (tray panel, main window, editor) on a private virtual
# desktop and saves one PNG per scene in OUT_DIR (default: BUILD_DIR/screenshots). Uses the
# widget test binary's hidden --screenshot-scene option; builds it first when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
binary=$build/tests/unit/ui/pellory_unit_ui
desktop=$here/tests/integration/desktop/run-on-desktop.sh

if [ ! -x "$binary" ]; then
    cmake --build "$build" --target pellory_unit_ui -j 2
fi
mkdir -p "$out"

scenes=(panel-empty panel-three panel-eight panel-capture main-missing main-unavailable main-granted editor-two-displays editor-paused tray-click)
status=0
for scene in "${scenes[@]}"; do
    if [ -x "$desktop" ]; then
        "$desktop" "$binary" --screenshot-scene "$scene" "$out/$scene.png" || status=1
    else
        xvfb-run -a -s "-screen 0 3840x1080x24" "$binary" --screenshot-scene "$scene" "$out/$scene.png" || status=1
    fi
    [ -f "$out/$scene.png" ] && echo "$out/$scene.png"
done
exit $status
