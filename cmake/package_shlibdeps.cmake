# Read by cpack before it builds the Debian package: the libraries the game binary
# needs, as dpkg-shlibdeps finds them (package names with minimum versions, the C
# and C++ runtime included), join the declared dependencies. Without the tool the
# fallback list of package names stands in.
set(found_depends "")
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_WT_DPKG_SHLIBDEPS AND EXISTS "${CPACK_WT_GAME_BINARY}")
  # dpkg-shlibdeps expects to run inside a source package: an empty debian/control will do.
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/wt-shlibdeps")
  file(MAKE_DIRECTORY "${work}/debian")
  file(TOUCH "${work}/debian/control")
  execute_process(COMMAND "${CPACK_WT_DPKG_SHLIBDEPS}" -O "${CPACK_WT_GAME_BINARY}"
                  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE found ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND found MATCHES "shlibs:Depends=([^\n]+)")
    set(found_depends "${CMAKE_MATCH_1}")
  endif()
  file(REMOVE_RECURSE "${work}")
endif()
if(found_depends STREQUAL "")
  set(found_depends "${CPACK_WT_FALLBACK_DEPENDS}")
endif()
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${found_depends}")
