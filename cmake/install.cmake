# Installation: the program, its assets, a desktop entry with its icon, and an
# uninstall script that removes exactly what the installation wrote.
#
# Layout below the prefix. The game looks for its assets in ../share/wimzel-towers/assets
# seen from its own folder, so bin/ and share/ are fixed here rather than taken from
# GNUInstallDirs, whose choices could break that relation.
#   bin/wimzel-towers
#   share/wimzel-towers/assets/                  standard_cube.png, icons/ (those drawn), music/
#   share/wimzel-towers/po/en.po                 the English texts (read at start)
#   share/wimzel-towers/uninstall.sh             not on PATH: the game and the player start it by path
#   share/applications/wimzel-towers.desktop
#   share/icons/hicolor/<N>x<N>/apps/wimzel-towers.png
#   share/metainfo/<app id>.metainfo.xml         AppStream description (software centres)
#   share/man/man6/wimzel-towers.6.gz
#   share/doc/wimzel-towers/copyright, changelog.gz
#
# The desktop entry, the icons, the compressed documents and the uninstall script
# are written at install time (cmake/install_steps.cmake), because they depend on
# the prefix chosen then and on the cube sprite present then.

# Everything below belongs to the game's component (its package, wimzel-towers),
# but for the game server's own rules at the end.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

set(WT_ICON_SIZES 16 24 32 48 64 128 256)
set(WT_APP_ID org.wimzeltowers.WimzelTowers)
# The icons the game draws (the icon set has about 2,500); the names it also
# accepts are aliases of these files.
include("${CMAKE_CURRENT_LIST_DIR}/drawn_icons.cmake")

install(CODE "
  set(WT_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
  set(WT_BINARY_DIR [[${PROJECT_BINARY_DIR}]])
  set(WT_ICON_TOOL [[$<TARGET_FILE:make_app_icon>]])
  set(WT_ICON_SIZES ${WT_ICON_SIZES})
  set(WT_APP_ID ${WT_APP_ID})
  set(WT_VERSION ${PROJECT_VERSION})
  include([[${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake]])
  wt_install_begin()
")
install(TARGETS wimzel-towers RUNTIME DESTINATION bin)
# Hidden files stay behind; of the icon set only the drawn icons go along (its
# licence is in the copyright file).
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/" DESTINATION share/wimzel-towers/assets
        OPTIONAL PATTERN ".*" EXCLUDE PATTERN "icons" EXCLUDE)
# Without the icon set (its download failed) the game draws its own icons.
set(drawn "")
foreach(name IN LISTS WT_DRAWN_ICONS)
  if(EXISTS "${PROJECT_SOURCE_DIR}/assets/icons/${name}.svg")
    list(APPEND drawn "${PROJECT_SOURCE_DIR}/assets/icons/${name}.svg")
  endif()
endforeach()
if(drawn)
  install(FILES ${drawn} DESTINATION share/wimzel-towers/assets/icons)
endif()
install(DIRECTORY DESTINATION share/wimzel-towers/assets/music)
install(FILES "${PROJECT_SOURCE_DIR}/po/en.po" DESTINATION share/wimzel-towers/po)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION share/doc/wimzel-towers)
# The lintian tags the package still draws, each with its reason.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides" DESTINATION share/lintian/overrides
        RENAME wimzel-towers)
install(CODE "wt_install_desktop_entry()")
install(CODE "wt_install_icons()")
install(CODE "wt_install_documents()")
# Last: it lists everything installed before it.
install(CODE "wt_install_uninstaller()")

# The game server, a package of its own (wimzel-towers-server): the program, its
# systemd service, manual page and documents. Only a package build or an install
# of the component (cmake --install <build> --component server) writes them, never
# an installation of the game, whose uninstall script lists what it wrote. The
# service goes where Debian 12's systemd looks for a package's units.
if(TARGET wimzel-towers-server)
  set(WT_SYSTEMD_UNIT_DIR /lib/systemd/system CACHE PATH "Folder of the game server's systemd unit")
  install(TARGETS wimzel-towers-server RUNTIME DESTINATION bin COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/server/wimzel-towers-server.service"
          DESTINATION "${WT_SYSTEMD_UNIT_DIR}" COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/server/copyright" DESTINATION share/doc/wimzel-towers-server
          COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/server/lintian-overrides" DESTINATION share/lintian/overrides
          RENAME wimzel-towers-server COMPONENT server EXCLUDE_FROM_ALL)
  install(CODE "
    set(WT_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
    set(WT_BINARY_DIR [[${PROJECT_BINARY_DIR}]])
    set(WT_VERSION ${PROJECT_VERSION})
    include([[${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake]])
    wt_install_server_documents()
  " COMPONENT server EXCLUDE_FROM_ALL)
endif()
