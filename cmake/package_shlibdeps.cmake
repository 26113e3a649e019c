# Read by cpack before it builds the Debian packages: the libraries each program
# needs, as dpkg-shlibdeps finds them (package names with minimum versions, the C
# and C++ runtime included), join its package's declared dependencies. Without
# the tool the game's fallback list of package names stands in (the server needs
# no more than the C and C++ runtime, which every system has).

# The shlibs:Depends that dpkg-shlibdeps finds for `binary`, into `out` ("" when
# it cannot tell).
function(_wt_shlibdeps binary out)
  set(found "")
  if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_WT_DPKG_SHLIBDEPS AND EXISTS "${binary}")
    # dpkg-shlibdeps expects to run inside a source package: an empty debian/control
    # will do. In this run's own package folder (the top-level folder is not known
    # yet when this file is read), so that cpack runs side by side keep apart.
    set(work "${CPACK_PACKAGE_DIRECTORY}/wt-shlibdeps")
    file(MAKE_DIRECTORY "${work}/debian")
    file(TOUCH "${work}/debian/control")
    execute_process(COMMAND "${CPACK_WT_DPKG_SHLIBDEPS}" -O "${binary}"
                    WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND text MATCHES "shlibs:Depends=([^\n]+)")
      set(found "${CMAKE_MATCH_1}")
    endif()
    file(REMOVE_RECURSE "${work}")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

_wt_shlibdeps("${CPACK_WT_GAME_BINARY}" game_depends)
if(game_depends STREQUAL "")
  set(game_depends "${CPACK_WT_FALLBACK_DEPENDS}")
endif()
string(APPEND CPACK_DEBIAN_GAME_PACKAGE_DEPENDS ", ${game_depends}")

if(NOT CPACK_WT_SERVER_BINARY STREQUAL "")
  _wt_shlibdeps("${CPACK_WT_SERVER_BINARY}" server_depends)
  if(NOT server_depends STREQUAL "")
    string(APPEND CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS ", ${server_depends}")
  endif()
endif()
