# Finds V8 10.2 as shipped in Debian's libnode108 / libnode-dev.
#
# A header directory is accepted only when its v8-version.h says 10.2 and libnode.so.108
# lies beside it, so that the headers of another Node.js package (whose ABI differs) are
# never picked up. V8_ROOT (a prefix holding usr/include/node) is searched first, then the
# system. Defines the imported target V8::V8.

set(_v8_prefixes "")
if(V8_ROOT)
  list(APPEND _v8_prefixes "${V8_ROOT}/usr" "${V8_ROOT}")
endif()
if(DEFINED ENV{V8_ROOT})
  list(APPEND _v8_prefixes "$ENV{V8_ROOT}/usr" "$ENV{V8_ROOT}")
endif()
list(APPEND _v8_prefixes /usr /usr/local)

set(V8_INCLUDE_DIR "" CACHE PATH "Directory that holds v8.h (V8 10.2)" FORCE)
set(V8_LIBRARY "" CACHE FILEPATH "libnode.so.108" FORCE)
foreach(_prefix IN LISTS _v8_prefixes)
  set(_header "${_prefix}/include/node/v8-version.h")
  if(NOT EXISTS "${_header}")
    continue()
  endif()
  file(STRINGS "${_header}" _major REGEX "^#define V8_MAJOR_VERSION [0-9]+$")
  file(STRINGS "${_header}" _minor REGEX "^#define V8_MINOR_VERSION [0-9]+$")
  string(REGEX REPLACE ".* " "" _major "${_major}")
  string(REGEX REPLACE ".* " "" _minor "${_minor}")
  if(NOT (_major STREQUAL "10" AND _minor STREQUAL "2"))
    continue()
  endif()
  foreach(_libdir "${_prefix}/lib/x86_64-linux-gnu" "${_prefix}/lib")
    if(EXISTS "${_libdir}/libnode.so.108")
      set(V8_INCLUDE_DIR "${_prefix}/include/node" CACHE PATH "" FORCE)
      set(V8_LIBRARY "${_libdir}/libnode.so.108" CACHE FILEPATH "" FORCE)
      set(V8_VERSION "${_major}.${_minor}")
      break()
    endif()
  endforeach()
  if(V8_LIBRARY)
    break()
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(V8
  REQUIRED_VARS V8_LIBRARY V8_INCLUDE_DIR
  VERSION_VAR V8_VERSION
  FAIL_MESSAGE "V8 10.2 (libnode108) not found (run scripts/setup-debian.sh or set V8_ROOT)")

if(V8_FOUND AND NOT TARGET V8::V8)
  add_library(V8::V8 SHARED IMPORTED)
  set_target_properties(V8::V8 PROPERTIES
    IMPORTED_LOCATION "${V8_LIBRARY}"
    IMPORTED_SONAME "libnode.so.108"
    INTERFACE_INCLUDE_DIRECTORIES "${V8_INCLUDE_DIR}")
endif()
