# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the POSIX
# thread model, so std::thread and std::mutex work). Used by the game's Windows
# build and by tools/windows-deps.sh for the libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WT_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${WT_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WT_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${WT_MINGW_HOST}-windres)
set(CMAKE_AR ${WT_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${WT_MINGW_HOST}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and the prefixes handed in
# through CMAKE_PREFIX_PATH, never from the Linux system; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WT_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Prefixes in CMAKE_PREFIX_PATH count as part of the root.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# Windows programs run here under Wine (tests through CTest, build-time tools).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh")
