# The Debian packages: `cpack -G DEB` in the build folder (or `cmake --build . --target
# package`) gives wimzel-towers_<version>_<arch>.deb, which `apt install ./<file>`
# installs together with the libraries it needs, and on Linux the game server's
# wimzel-towers-server_<version>_<arch>.deb (cmake/install.cmake's components
# "game" and "server"). The packages install below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET wimzel-towers-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_GAME_PACKAGE_NAME wimzel-towers)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME wimzel-towers-server)
set(CPACK_PACKAGE_NAME wimzel-towers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Wimzel Towers")
# Debian's package descriptions are English; the German text is in the AppStream
# description (packaging/wimzel-towers.metainfo.xml.in) and the desktop entry.
# Each package's description starts with its own summary line, so CPack's
# common summary (CPACK_PACKAGE_DESCRIPTION_SUMMARY, which it would put before
# both) stays unset.
set(CPACK_DEBIAN_GAME_DESCRIPTION "physics tower-building game with network battles
Tetromino pieces drop onto a narrow baseplate, and under real-time 2D physics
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
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "game server for Wimzel Towers battles through the internet
Players whose games are set to use this server connect out to it, so neither
needs an open port: a room opened here gets a six-digit code that a friend
joins by, or the server pairs two players who search a quick match in the same
mode. It comes with a sandboxed systemd service.")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The built-in face is a dependency of its own; the libraries come from the scan of
# the game binary (cmake/package_shlibdeps.cmake). Only without dpkg-shlibdeps does
# the list below, by Debian 12 package names, stand in for it.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
# The group that may read the TLS key (the service runs as a user of its own).
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "ssl-cert")
set(CPACK_WT_FALLBACK_DEPENDS
  "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-ttf-2.0-0, libsdl2-mixer-2.0-0, \
libsqlite3-0, libssl3, libmariadb3, libfontconfig1")
# Faces for what DejaVu Sans lacks (emoji in colour, most scripts), the clipboard
# tools, desktop notifications and the administrator prompt of the uninstall action.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS
  "fonts-noto-color-emoji, fonts-noto-core, xclip | xsel | wl-clipboard, libnotify-bin, pkexec")
# The desktop's scale setting.
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "x11-xserver-utils")
# CPack's own scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) runs `file` on each of the
# thousands of icon files and takes minutes; the programs are the files that
# matter, so cmake/package_shlibdeps.cmake scans just those, while packaging.
find_program(CPACK_WT_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(server_binary "")
if(TARGET wimzel-towers-server)
  set(server_binary "$<TARGET_FILE:wimzel-towers-server>")
endif()
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake" CONTENT
  "set(CPACK_WT_GAME_BINARY [[$<TARGET_FILE:wimzel-towers>]])\nset(CPACK_WT_SERVER_BINARY [[${server_binary}]])\ninclude([[${CMAKE_CURRENT_LIST_DIR}/package_shlibdeps.cmake]])\n")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")

include(CPack)
