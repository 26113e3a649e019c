# How every target of ours is compiled: sources include each other as
# "folder/name.h" from the source root, and warnings are on for the compilers
# that know the flags. Set per target (wt_library, wt_executable), not per
# directory, so the settings travel with the target and nothing else gets them.
add_library(wt_compile_settings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(wt_compile_settings INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${WT_WERROR}>:-Werror>)
elseif(MSVC)
  target_compile_options(wt_compile_settings INTERFACE /W4 $<$<BOOL:${WT_WERROR}>:/WX>)
endif()

# Hardening as Debian builds its packages: checked libc calls where the compiler
# knows the buffer sizes (needs optimisation), and relocations resolved at start
# and then read-only. The sanitizer and fuzz builds check memory their own way.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT WT_SANITIZE AND NOT WT_FUZZ)
  target_compile_options(wt_compile_settings INTERFACE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                         $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  target_link_options(wt_compile_settings INTERFACE LINKER:-z,relro,-z,now)
endif()

# <windows.h> without its min/max macros and the parts nobody here uses (among
# them the old socket header, which clashes with winsock2.h): in a unity batch
# it would otherwise reach every file after the one that includes it.
if(WIN32)
  target_compile_definitions(wt_compile_settings INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

# Windows programs carry their C and C++ runtimes inside, so a program file runs
# on its own (and under Wine) without DLLs beside it.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(wt_compile_settings INTERFACE -static)
endif()

# wt_library(name sources...): one static library of a folder.
function(wt_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE wt_compile_settings)
endfunction()

# wt_executable(name sources...): a program of ours (game, tool, test, benchmark).
function(wt_executable name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE wt_compile_settings)
endfunction()
