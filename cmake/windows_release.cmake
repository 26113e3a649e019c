# The Windows release: the program with its icon and manifest, a portable folder
# (zipped) and an installer made with NSIS. `cmake --build <dir> --target
# windows-release` makes both into <dir>/release.
#
# Portable folder (also what the installer writes, plus Uninstall.bat):
#   wimzel-towers.exe
#   assets/        standard_cube.png, icons/ (those drawn), music/, fonts/ (DejaVu Sans and its licence)
#   po/en.po       the English texts
#   Lizenzen.txt   the notices of what the game ships from others
set(WT_RELEASE_DIR "${PROJECT_BINARY_DIR}/release")
set(WT_STAGE_DIR "${WT_RELEASE_DIR}/WimzelTowers")
set(WT_ICO "${PROJECT_BINARY_DIR}/wimzel-towers.ico")
set(WT_ICON_SIZES 16 24 32 48 64 128 256)
string(REPLACE "." "," WT_VERSION_COMMAS "${PROJECT_VERSION},0")
set(WT_VERSION_4 "${PROJECT_VERSION}.0")

# The icon: the tower of cubes drawn by make_app_icon (under Wine), packed as .ico.
set(icon_pngs "")
foreach(size IN LISTS WT_ICON_SIZES)
  list(APPEND icon_pngs "${PROJECT_BINARY_DIR}/app-icons/${size}x${size}/apps/wimzel-towers.png")
endforeach()
add_custom_command(OUTPUT "${WT_ICO}"
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:make_app_icon>
          "${PROJECT_SOURCE_DIR}/assets/standard_cube.png" "${PROJECT_BINARY_DIR}/app-icons" ${WT_ICON_SIZES}
  COMMAND perl "${PROJECT_SOURCE_DIR}/tools/make_ico.pl" "${WT_ICO}" ${icon_pngs}
  DEPENDS make_app_icon "${PROJECT_SOURCE_DIR}/tools/make_ico.pl"
  COMMENT "Icon of the Windows program"
  VERBATIM)
set(WT_MANIFEST "${PROJECT_BINARY_DIR}/wimzel-towers.manifest")
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/wimzel-towers.manifest" "${WT_MANIFEST}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/wimzel-towers.rc.in" "${PROJECT_BINARY_DIR}/wimzel-towers.rc" @ONLY)
target_sources(wimzel-towers PRIVATE "${PROJECT_BINARY_DIR}/wimzel-towers.rc")
set_source_files_properties("${PROJECT_BINARY_DIR}/wimzel-towers.rc" PROPERTIES OBJECT_DEPENDS "${WT_ICO};${WT_MANIFEST}")
# A window program: no console window opens beside the game; shipped without
# its debugging symbols.
target_link_options(wimzel-towers PRIVATE -mwindows -s)

# The portable folder, made afresh each time.
include("${CMAKE_CURRENT_LIST_DIR}/drawn_icons.cmake")
find_file(WT_DEJAVU_REGULAR DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
find_file(WT_DEJAVU_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
find_file(WT_DEJAVU_LICENSE copyright PATHS /usr/share/doc/fonts-dejavu-core NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT WT_DEJAVU_REGULAR OR NOT WT_DEJAVU_BOLD OR NOT WT_DEJAVU_LICENSE)
  message(FATAL_ERROR "DejaVu Sans fehlt (Debian-Paket fonts-dejavu-core)")
endif()
add_custom_target(windows-stage
  COMMAND ${CMAKE_COMMAND}
          -DSTAGE=${WT_STAGE_DIR} -DRELEASE=${WT_RELEASE_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
          -DPROGRAM=$<TARGET_FILE:wimzel-towers> "-DICONS=${WT_DRAWN_ICONS}"
          -DFONT_REGULAR=${WT_DEJAVU_REGULAR} -DFONT_BOLD=${WT_DEJAVU_BOLD} -DFONT_LICENSE=${WT_DEJAVU_LICENSE}
          -P "${PROJECT_SOURCE_DIR}/cmake/windows_stage.cmake"
  DEPENDS wimzel-towers
  COMMENT "Portable folder and Uninstall.bat"
  VERBATIM)

set(WT_ZIP "${WT_RELEASE_DIR}/WimzelTowers-${PROJECT_VERSION}-portabel.zip")
set(WT_INSTALLER "${WT_RELEASE_DIR}/WimzelTowers-${PROJECT_VERSION}-Setup.exe")
set(WT_STAGE "${WT_STAGE_DIR}")
set(WT_UNINSTALL_BAT "${WT_RELEASE_DIR}/Uninstall.bat")
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi.in" "${PROJECT_BINARY_DIR}/installer.nsi" @ONLY)
find_program(WT_MAKENSIS makensis)
add_custom_target(windows-release
  COMMAND ${CMAKE_COMMAND} -E rm -f "${WT_ZIP}" "${WT_INSTALLER}"
  COMMAND ${CMAKE_COMMAND} -E chdir "${WT_RELEASE_DIR}" ${CMAKE_COMMAND} -E tar cf "${WT_ZIP}" --format=zip WimzelTowers
  COMMAND "${WT_MAKENSIS}" -V2 "${PROJECT_BINARY_DIR}/installer.nsi"
  DEPENDS windows-stage
  COMMENT "Installer and portable zip in ${WT_RELEASE_DIR}"
  VERBATIM)
