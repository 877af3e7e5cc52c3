# The Debian package: `cpack -G DEB` in a build folder makes quorvel_<version>_<arch>.deb
# from what `cmake --install` installs. Included from the top-level list, as CPack needs.
set(QUORVEL_PACKAGE_MAINTAINER "The Quorvel developers <quorvel@example.org>"
  CACHE STRING "Name and address of the package's maintainer (Debian control field)")

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "follow a growing text log and filter it by keywords")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries the program links; the rest are needed at run time:
# the font of the Japanese menus and Qt's translations of its own dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-symbola, qt6-translations-l10n")
# Qt's Wayland plugin, for a Wayland desktop without an X display; with XWayland the program
# runs through X11 and needs no plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary above is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorvel shows the last lines of one text log, then checks the file ten times
a second and adds every new line, each with its line number in the file.
With the keyword filter on, only the lines that hold one of up to ten
keywords are shown, the keyword drawn in a colour of its own. It keeps
following a log that is truncated or replaced by log rotation, and only
reads the log. Its menus and dialogs are in Japanese.")

include(CPack)
