#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the run command need.
# Idempotent: packages already present are skipped quickly by apt.
# Knows Debian 12 (bookworm) and Debian 13 (trixie), whose names differ in a few
# places.
set -euo pipefail

# shellcheck source=/dev/null
. /etc/os-release
case "${VERSION_CODENAME:-}:${VERSION_ID:-}" in
  bookworm:* | *:12)
    # kscreen-doctor is a Qt 5 program here, which needs Qt 5's Wayland plugin.
    release_packages=(libclang-rt-14-dev libkf5screen-bin qtwayland5) ;;
  trixie:* | *:13)
    # The sanitizer runtime follows the release's clang; kscreen-doctor is Qt 6.
    release_packages=(libclang-rt-19-dev libkscreen-bin) ;;
  *)
    echo "install-deps: Debian 12 (bookworm) or 13 (trixie) expected, this is ${PRETTY_NAME:-unknown}" >&2
    exit 1 ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config git
  clang
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-randr0-dev
  libxcb-keysyms1-dev libxcb-res0-dev libxcb-xtest0-dev libxcb-util-dev
  libglib2.0-dev liblz4-dev nlohmann-json3-dev
  hwdata  # pnp.ids, the monitor vendor names that Qt and the EDID reader share
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool wmctrl x11-utils x11-xserver-utils x11-xkb-utils xterm x11-apps xsettingsd
  trayer dbus dbus-x11 libglib2.0-bin fonts-dejavu imagemagick
  python3 python3-dbus python3-gi
  kwin-wayland kwin-style-breeze qt6-wayland xwayland
  gnome-shell  # the GNOME tests' headless shell (tests/integration/gnome)
  plasma-wayland-protocols libwayland-dev
  firefox-esr
  desktop-file-utils appstream man-db libxml2-utils zsh fish bash-completion file
  debootstrap  # the Debian 13 root of the tests (scripts/debian13.sh)
  "${release_packages[@]}"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything present"
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing ${missing[*]}; run as root or install sudo" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
