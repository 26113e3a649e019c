# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build . --target
# package`) gives wimzel-towers_<version>_<arch>.deb, which `apt install ./<file>`
# installs together with the libraries it needs. The package installs below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wimzel-towers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Wimzel Towers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Das bunte Physik-Tower Battle!")
set(CPACK_PACKAGE_DESCRIPTION
  "Tetromino-Steine fallen auf eine schmale Grundplatte, und unter echter 2D-Physik \
kippen, rutschen und wackeln sie. Wer baut den höchsten Turm, der stehen bleibt? \
Allein für die Bestenliste oder im Duell über das Netzwerk, mit Raumcode oder \
Suche im lokalen Netz.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install steps need the final prefix (/usr) to write the desktop entry, so the
# staging root comes through DESTDIR instead of being folded into the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Wimzel Towers <wimzel-towers@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries of the game, by their Debian 12 package names; the scan of
# the game binary below adds versioned entries when dpkg-shlibdeps is at hand.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-ttf-2.0-0, libsdl2-mixer-2.0-0, \
libchipmunk7, libsqlite3-0, libssl3, libmariadb3, libfontconfig1, fonts-dejavu-core")
# Clipboard tools, desktop notifications, the administrator prompt of the uninstall
# action and the desktop's scale setting.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xclip | xsel | wl-clipboard, libnotify-bin, pkexec")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x11-xserver-utils")
# CPack's own scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) runs `file` on each of the
# thousands of icon files and takes minutes; the game binary is the one file that
# matters, so cmake/package_shlibdeps.cmake scans just that, while packaging.
find_program(CPACK_WT_DPKG_SHLIBDEPS dpkg-shlibdeps)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake" CONTENT
  "set(CPACK_WT_GAME_BINARY [[$<TARGET_FILE:wimzel-towers>]])\ninclude([[${CMAKE_CURRENT_LIST_DIR}/package_shlibdeps.cmake]])\n")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")

include(CPack)
