# Sourced by the test sessions (run-on-desktop.sh, run-on-kwin.sh): finds the
# test client and writes the desktop entries the tests launch it through.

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
