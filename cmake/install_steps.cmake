# Install-time steps of cmake/install.cmake. They run inside `cmake --install` and
# CPack, where CMAKE_INSTALL_PREFIX is the prefix the files are meant for and
# $ENV{DESTDIR}, when set, the staging root they are written below.
#
# The steps share their results through variables of the install script's scope;
# file(INSTALL) records every file it writes in CMAKE_INSTALL_MANIFEST_FILES, which
# each step hands back up, so the uninstall script written last sees them all.

cmake_policy(VERSION 3.25)

set(_WT_SHARE share/wimzel-towers)
set(_WT_MANIFEST_START "mapfile -t MANIFEST <<'WT_MANIFEST'\n")
set(_WT_MANIFEST_END "\nWT_MANIFEST\n")

# Every folder the installation writes into, with all its ancestors below the
# prefix; "." is the prefix itself.
function(_wt_target_folders out)
  set(leaves bin share/applications ${_WT_SHARE} share/metainfo share/man/man6 share/doc/wimzel-towers
             share/lintian/overrides)
  foreach(size IN LISTS WT_ICON_SIZES)
    list(APPEND leaves share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  set(all .)
  foreach(leaf IN LISTS leaves)
    set(path "")
    string(REPLACE "/" ";" parts "${leaf}")
    foreach(part IN LISTS parts)
      string(JOIN / path ${path} ${part})
      list(APPEND all "${path}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The file and folder lists of an uninstall script written by an earlier
# installation into the same prefix, so that reinstalling keeps them known.
function(_wt_read_old_manifest script files_out dirs_out)
  set(files "")
  set(dirs "")
  if(EXISTS "${script}")
    file(READ "${script}" text)
    string(FIND "${text}" "${_WT_MANIFEST_START}" start)
    string(FIND "${text}" "${_WT_MANIFEST_END}" end REVERSE)
    if(start GREATER -1 AND end GREATER start)
      string(LENGTH "${_WT_MANIFEST_START}" skip)
      math(EXPR start "${start} + ${skip}")
      math(EXPR length "${end} - ${start}")
      string(SUBSTRING "${text}" ${start} ${length} body)
      string(REPLACE "\n" ";" lines "${body}")
      foreach(line IN LISTS lines)
        if(line MATCHES "^f (.+)$")
          list(APPEND files "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^d (.+)$")
          list(APPEND dirs "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
  endif()
  set(${files_out} ${files} PARENT_SCOPE)
  set(${dirs_out} ${dirs} PARENT_SCOPE)
endfunction()

# First step: where everything goes, which target folders do not exist yet (those
# the uninstaller may remove again), and what an earlier installation into the
# same prefix recorded.
function(wt_install_begin)
  set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  if(dest MATCHES "\n")
    message(FATAL_ERROR "Installationsziel mit Zeilenumbruch im Namen: ${dest}")
  endif()

  # The uninstall script stays off PATH, in the game's share folder, for every
  # prefix; earlier installations put it into bin/ (read below, removed on reinstall).
  set(script_dir ${_WT_SHARE})
  set(to_prefix ../..)

  # In a staging root nothing says what exists on the machine the files end up
  # on; there only the game's own share folder counts as created.
  set(created "")
  if("$ENV{DESTDIR}" STREQUAL "")
    _wt_target_folders(candidates)
    foreach(dir IN LISTS candidates)
      if(NOT IS_DIRECTORY "${dest}/${dir}")
        list(APPEND created "${dir}")
      endif()
    endforeach()
  endif()

  set(old_files "")
  set(old_dirs "")
  foreach(where bin ${_WT_SHARE})
    _wt_read_old_manifest("${dest}/${where}/uninstall.sh" files dirs)
    list(APPEND old_files ${files})
    list(APPEND old_dirs ${dirs})
  endforeach()
  # An earlier installation's script in bin/ (recognised by its list) leaves PATH.
  if(EXISTS "${dest}/bin/uninstall.sh" AND "bin/uninstall.sh" IN_LIST old_files)
    file(REMOVE "${dest}/bin/uninstall.sh")
    list(REMOVE_ITEM old_files bin/uninstall.sh)
  endif()

  string(MD5 key "${dest}")
  set(WT_DEST "${dest}" PARENT_SCOPE)
  set(WT_SCRIPT_DIR "${script_dir}" PARENT_SCOPE)
  set(WT_TO_PREFIX "${to_prefix}" PARENT_SCOPE)
  set(WT_CREATED_DIRS "${created};${old_dirs}" PARENT_SCOPE)
  set(WT_OLD_FILES "${old_files}" PARENT_SCOPE)
  set(WT_TMP "${WT_BINARY_DIR}/install-tmp/${key}" PARENT_SCOPE)
  file(REMOVE_RECURSE "${WT_BINARY_DIR}/install-tmp/${key}")
endfunction()

# The Exec value of a desktop entry for one program path: quoted when it holds
# anything beyond plain path characters (with the quoting escapes), then the
# general string escape of backslashes; a percent sign is doubled.
function(_wt_desktop_exec path out)
  string(REPLACE "%" "%%" arg "${path}")
  if(arg MATCHES "[^A-Za-z0-9_./+,:=@-]")
    string(REPLACE "\\" "\\\\" arg "${arg}")
    string(REPLACE "\"" "\\\"" arg "${arg}")
    string(REPLACE "`" "\\`" arg "${arg}")
    string(REPLACE "$" "\\$" arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  string(REPLACE "\\" "\\\\" arg "${arg}")
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()

# The desktop entry, pointing at the program by its full path: a per-user bin
# folder is not always on the desktop session's PATH.
function(wt_install_desktop_entry)
  set(program "${CMAKE_INSTALL_PREFIX}/bin/wimzel-towers")
  _wt_desktop_exec("${program}" WT_DESKTOP_EXEC)
  string(REPLACE "\\" "\\\\" WT_DESKTOP_TRYEXEC "${program}")
  configure_file("${WT_SOURCE_DIR}/packaging/wimzel-towers.desktop.in" "${WT_TMP}/wimzel-towers.desktop" @ONLY)
  file(INSTALL "${WT_TMP}/wimzel-towers.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The icon in every size, from the cube sprite present now (a drawn cube without it).
function(wt_install_icons)
  if(NOT EXISTS "${WT_ICON_TOOL}")
    message(FATAL_ERROR "Das Icon-Werkzeug fehlt (${WT_ICON_TOOL}); vor dem Installieren alles bauen: "
                        "cmake --build ${WT_BINARY_DIR}")
  endif()
  execute_process(
    COMMAND "${WT_ICON_TOOL}" "${WT_SOURCE_DIR}/assets/standard_cube.png" "${WT_TMP}/icons" ${WT_ICON_SIZES}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Das Icon konnte nicht erzeugt werden (${status}).")
  endif()
  foreach(size IN LISTS WT_ICON_SIZES)
    set(dir "${size}x${size}/apps")
    file(INSTALL "${WT_TMP}/icons/${dir}/wimzel-towers.png"
         DESTINATION "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/${dir}")
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# Documents: the manual page and the changelog compressed as Debian wants them
# (gzip -9, no name or time stamp in the header), the AppStream description.
function(_wt_install_gzipped source destination)
  get_filename_component(name "${source}" NAME)
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${WT_TMP}/${name}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip fehlt oder scheitert (${status}): ${source}")
  endif()
  file(INSTALL "${WT_TMP}/${name}.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

function(wt_install_documents)
  file(MAKE_DIRECTORY "${WT_TMP}/doc")
  configure_file("${WT_SOURCE_DIR}/packaging/wimzel-towers.6" "${WT_TMP}/doc/wimzel-towers.6" @ONLY)
  _wt_install_gzipped("${WT_TMP}/doc/wimzel-towers.6" share/man/man6)
  configure_file("${WT_SOURCE_DIR}/packaging/changelog" "${WT_TMP}/doc/changelog" COPYONLY)
  _wt_install_gzipped("${WT_TMP}/doc/changelog" share/doc/wimzel-towers)
  configure_file("${WT_SOURCE_DIR}/packaging/wimzel-towers.metainfo.xml.in"
                 "${WT_TMP}/doc/${WT_APP_ID}.metainfo.xml" @ONLY)
  file(INSTALL "${WT_TMP}/doc/${WT_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/metainfo")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The game server's package: its manual page and its changelog (the game's, under
# the server package's name), compressed.
function(wt_install_server_documents)
  set(WT_TMP "${WT_BINARY_DIR}/server-documents")
  file(MAKE_DIRECTORY "${WT_TMP}/doc")
  configure_file("${WT_SOURCE_DIR}/packaging/server/wimzel-towers-server.8" "${WT_TMP}/doc/wimzel-towers-server.8"
                 @ONLY)
  _wt_install_gzipped("${WT_TMP}/doc/wimzel-towers-server.8" share/man/man8)
  file(READ "${WT_SOURCE_DIR}/packaging/changelog" changelog)
  string(REGEX REPLACE "(^|\n)wimzel-towers \\(" "\\1wimzel-towers-server (" changelog "${changelog}")
  file(WRITE "${WT_TMP}/doc/changelog" "${changelog}")
  _wt_install_gzipped("${WT_TMP}/doc/changelog" share/doc/wimzel-towers-server)
endfunction()

# Last step: the uninstall script, with the list of everything installed before it
# (paths relative to the prefix) and of the folders it may remove once empty.
function(wt_install_uninstaller)
  set(self "${WT_SCRIPT_DIR}/uninstall.sh")
  # The recorded paths name the final place, without the staging root.
  set(files "")
  set(outside "")
  foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    file(RELATIVE_PATH rel "${CMAKE_INSTALL_PREFIX}" "${path}")
    if(rel MATCHES "^\\.\\./" OR IS_ABSOLUTE "${rel}")
      list(APPEND outside "${path}")
    else()
      list(APPEND files "${rel}")
    endif()
  endforeach()
  if(outside)
    list(JOIN outside "\n  " outside)
    message(WARNING "Außerhalb des Installationsordners, vom Deinstallieren ausgenommen:\n  ${outside}")
  endif()
  # Files of an earlier installation that are still there, whether or not this
  # one wrote them again.
  foreach(rel IN LISTS WT_OLD_FILES)
    if(EXISTS "${WT_DEST}/${rel}")
      list(APPEND files "${rel}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(REMOVE_ITEM files "${self}")
  list(APPEND files "${self}")

  # Everything below the game's share folder is its own.
  file(GLOB_RECURSE own LIST_DIRECTORIES true RELATIVE "${WT_DEST}" "${WT_DEST}/${_WT_SHARE}/*")
  set(dirs ${WT_CREATED_DIRS} ${_WT_SHARE})
  foreach(path IN LISTS own)
    if(IS_DIRECTORY "${WT_DEST}/${path}")
      list(APPEND dirs "${path}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(FILTER dirs EXCLUDE REGEX "^$")
  # Reverse order puts every folder before its parent; the prefix itself goes last.
  list(SORT dirs)
  list(REVERSE dirs)
  if("." IN_LIST dirs)
    list(REMOVE_ITEM dirs .)
    list(APPEND dirs .)
  endif()

  set(lines "")
  foreach(rel IN LISTS files)
    list(APPEND lines "f ${rel}")
  endforeach()
  foreach(rel IN LISTS dirs)
    list(APPEND lines "d ${rel}")
  endforeach()
  list(JOIN lines "\n" WT_MANIFEST)
  set(WT_SELF "${self}")
  configure_file("${WT_SOURCE_DIR}/packaging/uninstall.sh.in" "${WT_TMP}/uninstall.sh" @ONLY)
  file(INSTALL "${WT_TMP}/uninstall.sh" DESTINATION "${CMAKE_INSTALL_PREFIX}/${WT_SCRIPT_DIR}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(REMOVE_RECURSE "${WT_TMP}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
