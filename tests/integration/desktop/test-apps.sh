# Sourced by the test sessions (run-on-desktop.sh, run-on-kwin.sh): what both
# set up alike, the private home, the test client and the desktop entries the
# tests launch it through.

# run_listing_alone CMD [ARGS...]: listing the tests of a GoogleTest program
# (ctest's discovery at build time) needs no session; it runs at once, with Qt
# on its offscreen platform, and the script ends there.
run_listing_alone() {
    local arg
    for arg in "$@"; do
        if [ "$arg" = "--gtest_list_tests" ]; then
            QT_QPA_PLATFORM=offscreen exec "$@"
        fi
    done
}

# use_private_home SESSION: HOME, the XDG folders and the runtime folder (0700)
# inside SESSION, so that nothing of the caller's desktop leaks in.
use_private_home() {
    export HOME="$1/home"
    export XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_STATE_HOME="$HOME/.local/state"
    export XDG_RUNTIME_DIR="$1/runtime"
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

# find_client CMD_PATH: $PELLORY_TEST_CLIENT, else the client in the build tree
# that holds CMD_PATH.
find_client() {
    if [ -n "${PELLORY_TEST_CLIENT:-}" ] && [ -x "$PELLORY_TEST_CLIENT" ]; then
        echo "$PELLORY_TEST_CLIENT"
        return 0
    fi
    local dir
    dir=$(dirname "$(realpath -m "${1:-.}")")
    while [ "$dir" != "/" ]; do
        if [ -x "$dir/tests/integration/desktop/pellory-test-client" ]; then
            echo "$dir/tests/integration/desktop/pellory-test-client"
            return 0
        fi
        dir=$(dirname "$dir")
    done
    return 1
}

# write_test_entries CLIENT: entries under $XDG_DATA_HOME/applications.
write_test_entries() {
    local client=$1
    write_entry() { # id name class title
        cat >"$XDG_DATA_HOME/applications/$1.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=$2
Name[de]=$2 (de)
Exec=$client --class ${3,,},$3 --title "$4"
StartupWMClass=$3
Terminal=false
ENTRY
    }
    write_entry pellory-test-alpha "Pellory Test Alpha" PelloryAlpha "Alpha %n"
    write_entry pellory-test-beta "Pellory Test Beta" PelloryBeta "Beta %n"
    # Found by its ID alone (the lower-cased class), no StartupWMClass.
    cat >"$XDG_DATA_HOME/applications/pellorygamma.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Pellory Test Gamma
Exec=$client --class pellorygamma,PelloryGamma --title "Gamma %n"
Terminal=false
ENTRY
}
