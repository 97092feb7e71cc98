# libFuzzer targets (option QUARN_FUZZ, clang only).
#
# Every target of the build is compiled with coverage instrumentation for the fuzzer; the
# fuzz programs alone link the fuzzer's main. Each quarn_add_fuzz_target call adds one line
# to build-fuzz/fuzz/targets.txt, which scripts/fuzz.sh reads:
#
#   NAME PROGRAM CORPUS_DIR RUNS
#
# RUNS is the number of fresh inputs of the CI smoke run (after the seed replay), chosen so
# that the target runs about 30 seconds there.

set(QUARN_FUZZ_LIST "${CMAKE_BINARY_DIR}/fuzz/targets.txt")

function(quarn_enable_fuzzing)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUARN_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link
    "-fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/sanitizer_ignorelist.txt")
  file(WRITE "${QUARN_FUZZ_LIST}" "")
  add_custom_target(fuzz_targets)
endfunction()

# quarn_add_fuzz_target(<name> RUNS <n> SOURCES ... [LIBS ...] [INCLUDES ...])
# The program fuzz/<name>; its seeds are committed in tests/fuzz/corpus/<name>/ beside the
# calling build file.
function(quarn_add_fuzz_target name)
  if(NOT QUARN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  set(program "fuzz_${name}")
  add_executable(${program} ${ARG_SOURCES})
  quarn_target_defaults(${program})
  target_link_libraries(${program} PRIVATE ${ARG_LIBS})
  # fuzz/fuzz_finding.h and the components' headers by their path from the root.
  target_include_directories(${program} PRIVATE "${CMAKE_SOURCE_DIR}" ${ARG_INCLUDES})
  target_link_options(${program} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  add_dependencies(fuzz_targets ${program})
  file(APPEND "${QUARN_FUZZ_LIST}"
    "${name} ${CMAKE_BINARY_DIR}/fuzz/${program} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/corpus/${name} ${ARG_RUNS}\n")
endfunction()
