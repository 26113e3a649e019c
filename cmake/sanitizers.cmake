# Sanitizer builds: -DWT_SANITIZE="address;undefined" or -DWT_SANITIZE=thread.
# Instruments every target of the project (libraries, game, tools and tests), so
# the programs the end-to-end tests start are checked as well; that is why these
# flags are set for the whole tree rather than per target. tools/sanitize.sh
# builds and runs both variants; its suppression files live in tools/sanitizers/.
set(WT_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined, thread or empty")

if(WT_SANITIZE)
  set(known address undefined thread)
  foreach(sanitizer IN LISTS WT_SANITIZE)
    if(NOT sanitizer IN_LIST known)
      message(FATAL_ERROR "WT_SANITIZE: unknown sanitizer '${sanitizer}' (known: ${known})")
    endif()
  endforeach()
  if("thread" IN_LIST WT_SANITIZE AND "address" IN_LIST WT_SANITIZE)
    message(FATAL_ERROR "WT_SANITIZE: thread and address cannot be combined")
  endif()

  set(sanitize_flags ${WT_SANITIZE})
  if("undefined" IN_LIST WT_SANITIZE)
    # An out-of-range float-to-int conversion is undefined too (pixel and cell
    # positions come from physics), but it is not part of -fsanitize=undefined.
    list(APPEND sanitize_flags float-cast-overflow)
  endif()
  list(JOIN sanitize_flags "," sanitize_list)

  # Frame pointers give whole stacks in every report; undefined behaviour ends the
  # program instead of printing a line a passing test would hide.
  add_compile_options(-fsanitize=${sanitize_list} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitize_list})
  if("undefined" IN_LIST WT_SANITIZE)
    add_compile_options(-fno-sanitize-recover=all)
    add_link_options(-fno-sanitize-recover=all)
  endif()
  # GCC's flow analysis sees the sanitizers' extra code paths and warns about
  # values "maybe used uninitialized" inside libstdc++ (std::regex, std::function);
  # its manual advises against -Werror with sanitizers for this reason. The normal
  # build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(wt_compile_settings INTERFACE -Wno-maybe-uninitialized)
  endif()
  message(STATUS "Sanitizers: ${sanitize_list}")
endif()
