# Shared build rules for every component of the tree.

# Warnings (as errors) for our own code only; third-party headers come in as SYSTEM.
function(quarn_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

function(quarn_apply_sanitizers sanitizers)
  if(sanitizers STREQUAL "")
    return()
  endif()
  list(JOIN sanitizers "," joined)
  add_compile_options(-fsanitize=${joined} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${joined})
  if("undefined" IN_LIST sanitizers)
    # V8 is built without RTTI, so the vptr check cannot see its classes' typeinfo.
    add_compile_options(-fno-sanitize=vptr)
  endif()
  # Sanitizer runtimes must load first; shared libraries keep undefined runtime symbols.
  string(REPLACE "-Wl,--no-undefined" "" CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS}")
  set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS}" PARENT_SCOPE)
endfunction()

# quarn_add_test(<name> SOURCES ... [LIBS ...] [PROPERTIES ...] [ENVIRONMENT ...])
# One GoogleTest program per component; ctest learns its cases by discovery.
function(quarn_add_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;LIBS;ENVIRONMENT;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quarn_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(props "")
  if(ARG_ENVIRONMENT)
    set(props PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
    DISCOVERY_TIMEOUT 60
    ${props})
endfunction()
