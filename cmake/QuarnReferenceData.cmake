# The reference data folder: public data files (Unicode weights and character data, CLDR
# tailorings, code pages) from which the charset and collation tables are generated at build
# time. The build reads the files where they are and never copies them into the source tree;
# scripts/fetch-reference-data.sh downloads them for machines that lack the folder.
#
# quarn_reference_data(<variable> <file>...)
#   Sets <variable> to the absolute paths of the given files (relative to the folder). When any
#   of them is missing, configuring stops with a message that names each missing file.
#
# The same check runs in script mode, where it also serves the build's own test of it:
#   cmake -DQUARN_REFERENCE_DATA_DIR=<folder> -DQUARN_REFERENCE_DATA_FILES=<a;b> -P <this file>

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(QUARN_REFERENCE_DATA_DIR "${CMAKE_SOURCE_DIR}/../shared/data" CACHE PATH
      "Folder of the reference data files that the charset tables are generated from")
endif()

function(quarn_reference_data variable)
  cmake_path(ABSOLUTE_PATH QUARN_REFERENCE_DATA_DIR NORMALIZE OUTPUT_VARIABLE folder)
  set(paths "")
  set(missing "")
  foreach(file IN LISTS ARGN)
    set(path "${folder}/${file}")
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      string(APPEND missing "\n  ${file}")
    endif()
    list(APPEND paths "${path}")
  endforeach()
  if(missing)
    message(FATAL_ERROR
      "The reference data folder ${folder} (QUARN_REFERENCE_DATA_DIR) lacks these files:"
      "${missing}\n"
      "scripts/fetch-reference-data.sh <folder> downloads them; then configure with "
      "-DQUARN_REFERENCE_DATA_DIR=<folder>.")
  endif()
  set(${variable} "${paths}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quarn_reference_data(unused ${QUARN_REFERENCE_DATA_FILES})
endif()
