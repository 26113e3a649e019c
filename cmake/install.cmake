# Installation: the program, its assets, a desktop entry with its icon, and an
# uninstall script that removes exactly what the installation wrote.
#
# Layout below the prefix. The game looks for its assets in ../share/wimzel-towers/assets
# seen from its own folder, so bin/ and share/ are fixed here rather than taken from
# GNUInstallDirs, whose choices could break that relation.
#   bin/wimzel-towers
#   share/wimzel-towers/assets/                  standard_cube.png, icons/, music/
#   share/applications/wimzel-towers.desktop
#   share/icons/hicolor/<N>x<N>/apps/wimzel-towers.png
#   bin/uninstall.sh, or share/wimzel-towers/uninstall.sh for a per-user install (prefix ~/.local)
#
# The desktop entry, the icons and the uninstall script are written at install time
# (cmake/install_steps.cmake), because they depend on the prefix chosen then and on
# the cube sprite present then.

set(WT_ICON_SIZES 16 24 32 48 64 128 256)

install(CODE "
  set(WT_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
  set(WT_BINARY_DIR [[${PROJECT_BINARY_DIR}]])
  set(WT_ICON_TOOL [[$<TARGET_FILE:make_app_icon>]])
  set(WT_ICON_SIZES ${WT_ICON_SIZES})
  include([[${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake]])
  wt_install_begin()
")
install(TARGETS wimzel-towers RUNTIME DESTINATION bin)
# Hidden files (the icon set's version stamp) stay behind.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/" DESTINATION share/wimzel-towers/assets
        OPTIONAL PATTERN ".*" EXCLUDE)
install(DIRECTORY DESTINATION share/wimzel-towers/assets/music)
install(CODE "wt_install_desktop_entry()")
install(CODE "wt_install_icons()")
# Last: it lists everything installed before it.
install(CODE "wt_install_uninstaller()")
