# The Debian package built by `cpack` (or `make package` at the top of the
# source tree): pellory_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pellory developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workspace manager for the X11 desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Pellory captures an arrangement of apps and windows as a named workspace:\n\
the apps that show windows, the frame and stacking order of each window,\n\
the page shown in each browser window and the layout of the displays.\n\
Restoring it launches or activates the apps, reopens the pages and moves\n\
every window back, remapped onto the displays connected now. It lives in\n\
the system tray and has a command line; restores also start from global\n\
hotkeys, display changes and waking from sleep.")
set(PELLORY_PACKAGE_MAINTAINER "The Pellory developers <pellory@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${PELLORY_PACKAGE_MAINTAINER}")

# Debian packages install under /usr, whatever prefix the tree was configured for.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# pellory_0.1.0_amd64.deb: the Debian file name, with no release suffix.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library packages come from what the binary links (dpkg-shlibdeps), never
# from a hand-kept list that drifts from the build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its X11 platform plugin at run time, out of sight of dpkg-shlibdeps,
# and libqt6gui6 only recommends it: without it the application cannot start.
# hwdata's pnp.ids names monitor vendors: without it Qt falls back to a table of
# its own and a command reading the screens from the server names them otherwise.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, hwdata")
# On a Wayland session the interface is a Wayland client through Qt's Wayland
# plugin; without it Qt falls back to Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# Without a tray host the interface has nowhere to live; a plain X session
# without one still runs the command line and the hotkeys.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "trayer | stalonetray")
# The icon cache and the menu are refreshed by the triggers of
# hicolor-icon-theme and desktop-file-utils; no maintainer scripts are needed.

include(CPack)
