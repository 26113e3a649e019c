# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build . --target
# package`) gives wimzel-towers_<version>_<arch>.deb, which `apt install ./<file>`
# installs together with the libraries it needs. The package installs below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wimzel-towers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Wimzel Towers")
# Debian's package descriptions are English; the German text is in the AppStream
# description (packaging/wimzel-towers.metainfo.xml.in) and the desktop entry.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics tower-building game with network battles")
set(CPACK_PACKAGE_DESCRIPTION
  "Tetromino pieces drop onto a narrow baseplate, and under real-time 2D physics
they tip, slide and squash like jelly. Who builds the highest tower that still
stands? Play alone for the leaderboard, or one against one over the network by
room code, by a search of the local network or by a direct address.
.
The game speaks German.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install steps need the final prefix (/usr) to write the desktop entry, so the
# staging root comes through DESTDIR instead of being folded into the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Wimzel Towers <packages@wimzeltowers.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The built-in face is a dependency of its own; the libraries come from the scan of
# the game binary (cmake/package_shlibdeps.cmake). Only without dpkg-shlibdeps does
# the list below, by Debian 12 package names, stand in for it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_WT_FALLBACK_DEPENDS
  "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-ttf-2.0-0, libsdl2-mixer-2.0-0, \
libsqlite3-0, libssl3, libmariadb3, libfontconfig1")
# Faces for what DejaVu Sans lacks (emoji in colour, most scripts), the clipboard
# tools, desktop notifications and the administrator prompt of the uninstall action.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-noto-color-emoji, fonts-noto-core, xclip | xsel | wl-clipboard, libnotify-bin, pkexec")
# The desktop's scale setting.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x11-xserver-utils")
# CPack's own scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) runs `file` on each of the
# thousands of icon files and takes minutes; the game binary is the one file that
# matters, so cmake/package_shlibdeps.cmake scans just that, while packaging.
find_program(CPACK_WT_DPKG_SHLIBDEPS dpkg-shlibdeps)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake" CONTENT
  "set(CPACK_WT_GAME_BINARY [[$<TARGET_FILE:wimzel-towers>]])\ninclude([[${CMAKE_CURRENT_LIST_DIR}/package_shlibdeps.cmake]])\n")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")

include(CPack)
