# The libraries the game links, as imported targets with the same names on every
# platform.
#
# Linux takes them from Debian's -dev packages, except Chipmunk: Debian's is a
# debug build (a banner on every start, soft assertions that abort), so the game
# links a release build of the same source, which tools/deps.sh makes once into
# a cache. Windows takes all of them from tools/deps.sh's cross-built prefix.
# WT_DEPS_PREFIX names a prefix made earlier; empty: the script is run here.
set(WT_DEPS_PREFIX "" CACHE PATH "Prefix of the libraries built by tools/deps.sh (empty: build or reuse them now)")
if(NOT WT_DEPS_PREFIX)
  if(WIN32)
    set(deps_target windows)
  else()
    set(deps_target linux)
  endif()
  message(STATUS "Libraries from tools/deps.sh ${deps_target} (built once, then reused)")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/tools/deps.sh" ${deps_target}
                  OUTPUT_VARIABLE deps_output RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "tools/deps.sh ${deps_target} failed")
  endif()
  string(STRIP "${deps_output}" deps_output)
  string(REGEX REPLACE ".*\n" "" deps_prefix "${deps_output}")
  set(WT_DEPS_PREFIX "${deps_prefix}" CACHE PATH "" FORCE)
endif()
list(PREPEND CMAKE_PREFIX_PATH "${WT_DEPS_PREFIX}")
if(CMAKE_CROSSCOMPILING)
  list(APPEND CMAKE_FIND_ROOT_PATH "${WT_DEPS_PREFIX}")
endif()

find_package(Threads REQUIRED)

# Chipmunk, static, from the prefix only.
find_path(WT_CHIPMUNK_INCLUDE_DIR chipmunk/chipmunk.h PATHS "${WT_DEPS_PREFIX}/include" NO_DEFAULT_PATH REQUIRED)
find_library(WT_CHIPMUNK_LIBRARY NAMES libchipmunk.a PATHS "${WT_DEPS_PREFIX}/lib" NO_DEFAULT_PATH REQUIRED)
add_library(chipmunk::chipmunk STATIC IMPORTED)
set_target_properties(chipmunk::chipmunk PROPERTIES
  IMPORTED_LOCATION "${WT_CHIPMUNK_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${WT_CHIPMUNK_INCLUDE_DIR}")
if(NOT WIN32)
  set_property(TARGET chipmunk::chipmunk PROPERTY INTERFACE_LINK_LIBRARIES m)
endif()

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  find_package(SDL2 REQUIRED CONFIG)
  find_package(SDL2_image REQUIRED CONFIG)
  find_package(SDL2_ttf REQUIRED CONFIG)
  find_package(SDL2_mixer REQUIRED CONFIG)
  find_package(SQLite3 REQUIRED)
  find_package(OpenSSL 3 REQUIRED)
  find_package(Fontconfig REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
  return()
endif()

# Windows: everything static, so the game is one program file beside its assets.
# The -static targets get the names the Linux packages use.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
foreach(pair "SDL2::SDL2;SDL2::SDL2-static" "SDL2_image::SDL2_image;SDL2_image::SDL2_image-static"
             "SDL2_ttf::SDL2_ttf;SDL2_ttf::SDL2_ttf-static" "SDL2_mixer::SDL2_mixer;SDL2_mixer::SDL2_mixer-static")
  list(GET pair 0 name)
  list(GET pair 1 static)
  if(NOT TARGET ${name})
    set_target_properties(${static} PROPERTIES IMPORTED_GLOBAL TRUE)
    add_library(${name} ALIAS ${static})
  endif()
endforeach()
# The game has its own main(); the -mwindows program starts through it.
add_compile_definitions(SDL_MAIN_HANDLED)

find_package(SQLite3 REQUIRED)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(OPENSSL_ROOT_DIR "${WT_DEPS_PREFIX}")
find_package(OpenSSL 3 REQUIRED)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)

find_library(MARIADB_LIBRARY NAMES libmariadbclient.a PATHS "${WT_DEPS_PREFIX}/lib/mariadb" "${WT_DEPS_PREFIX}/lib"
             NO_DEFAULT_PATH REQUIRED)
find_path(MARIADB_INCLUDE_DIR mysql.h PATHS "${WT_DEPS_PREFIX}/include/mariadb" NO_DEFAULT_PATH REQUIRED)
add_library(PkgConfig::MARIADB STATIC IMPORTED)
set_target_properties(PkgConfig::MARIADB PROPERTIES
  IMPORTED_LOCATION "${MARIADB_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${MARIADB_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "ws2_32;secur32;crypt32;shlwapi;bcrypt;advapi32")

# The JSON library is headers only; the Linux package's headers are copied into
# the build tree so the cross build never searches the Linux include folder.
find_path(WT_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
file(COPY "${WT_JSON_HEADERS}/nlohmann" DESTINATION "${CMAKE_BINARY_DIR}/third_party/include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/third_party/include")
