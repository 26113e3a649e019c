# The database suite (label db) and the throw-away MariaDB server it runs against.
#
# The server is a CTest fixture: mariadb_server_start starts it on 127.0.0.1 with a
# fresh data folder and writes the connection to WT_MARIADB_INFO_FILE; every test
# that names the fixture runs after it, and mariadb_server_stop always runs last.
# A suite that needs the same server calls wt_use_mariadb(<gtest target> <label>)
# instead of gtest_discover_tests (after this file is included); its tests then get
# FIXTURES_REQUIRED ${WT_MARIADB_FIXTURE} and WT_MARIADB_INFO=${WT_MARIADB_INFO_FILE}.
set(WT_MARIADB_FIXTURE mariadb)
set(WT_MARIADB_DIR "${CMAKE_CURRENT_BINARY_DIR}/mariadb")
set(WT_MARIADB_INFO_FILE "${WT_MARIADB_DIR}/server.info")
set(WT_MARIADB_SCRIPT "${PROJECT_SOURCE_DIR}/tools/mariadb_test_server.sh")

add_test(NAME mariadb_server_start COMMAND bash "${WT_MARIADB_SCRIPT}" start "${WT_MARIADB_DIR}")
add_test(NAME mariadb_server_stop COMMAND bash "${WT_MARIADB_SCRIPT}" stop "${WT_MARIADB_DIR}")
set_tests_properties(mariadb_server_start PROPERTIES FIXTURES_SETUP ${WT_MARIADB_FIXTURE} TIMEOUT 180 LABELS db)
set_tests_properties(mariadb_server_stop PROPERTIES FIXTURES_CLEANUP ${WT_MARIADB_FIXTURE} TIMEOUT 60 LABELS db)

# Discovers the GoogleTest cases of target, each needing the server, with the
# common test environment plus WT_MARIADB_INFO. gtest_discover_tests cannot carry a
# list-valued property (CMake 3.25 splits it), so a file included after the
# discovered tests sets the environment on all of them at once.
function(wt_use_mariadb target label)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    TEST_LIST ${target}_TESTS
    PROPERTIES LABELS ${label} FIXTURES_REQUIRED ${WT_MARIADB_FIXTURE})
  set(environment "${WT_TEST_ENV};WT_MARIADB_INFO=${WT_MARIADB_INFO_FILE}")
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
  file(WRITE "${env_file}"
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()

file(GLOB WT_DB_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/db/*.cpp")
if(WIN32)
  # These start, stop and kill private servers or lock the file from a forked
  # process, through the Linux shell; the Linux build runs them.
  list(FILTER WT_DB_TEST_SOURCES EXCLUDE REGEX "/test_(mysql_faults|mysql_outage|sqlite_lock)\\.cpp$")
endif()
if(WT_DB_TEST_SOURCES)
  wt_executable(wt_tests_db ${WT_DB_TEST_SOURCES})
  add_dependencies(wt_tests wt_tests_db)
  target_link_libraries(wt_tests_db PRIVATE wt_test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(wt_tests_db PRIVATE WT_MARIADB_SCRIPT="${WT_MARIADB_SCRIPT}")
  wt_use_mariadb(wt_tests_db db)
endif()
