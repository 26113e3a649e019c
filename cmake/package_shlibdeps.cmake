# Read by cpack before it builds the Debian package: adds the versioned
# dependencies that dpkg-shlibdeps finds for the game binary (C and C++ runtime,
# minimum library versions) to the declared ones.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_WT_DPKG_SHLIBDEPS AND EXISTS "${CPACK_WT_GAME_BINARY}")
  # dpkg-shlibdeps expects to run inside a source package: an empty debian/control will do.
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/wt-shlibdeps")
  file(MAKE_DIRECTORY "${work}/debian")
  file(TOUCH "${work}/debian/control")
  execute_process(COMMAND "${CPACK_WT_DPKG_SHLIBDEPS}" -O "${CPACK_WT_GAME_BINARY}"
                  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE found ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND found MATCHES "shlibs:Depends=([^\n]+)")
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${CMAKE_MATCH_1}")
  endif()
  file(REMOVE_RECURSE "${work}")
endif()
