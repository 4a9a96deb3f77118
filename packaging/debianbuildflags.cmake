# Debian's hardening and reproducibility flags for optimised builds: what
# `dpkg-buildflags` gives a Debian package (stack protector, fortified libc
# calls, full RELRO with immediate binding; gcc makes position-independent
# executables by default), asked for with every hardening feature on. The
# tests build with the same flags as the package, so the binaries tested are
# the binaries shipped, and the package check needs no build of its own.
#
# -ffile-prefix-map (part of the flags) writes paths below the source tree
# as relative ones; one more writes the build directory, wherever it is, as
# ./build, so two checkouts in different places, built in or beside the
# tree, give the same bytes (the path would otherwise reach the binaries'
# build ids through the debug information). Debug, sanitizer and fuzz builds
# keep their own flags: fortified calls want optimisation, and the
# sanitizers instrument the same calls.
#   cmake -DTESSALINK_DEBIAN_BUILDFLAGS=OFF ...   builds without them
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(_optimised_build OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(_optimised_build ON)
endif()
if(DPKG_BUILDFLAGS AND _optimised_build AND NOT TESSALINK_SANITIZE AND NOT TESSALINK_FUZZ)
  set(_default ON)
else()
  set(_default OFF)
endif()
option(TESSALINK_DEBIAN_BUILDFLAGS "Build with the flags of dpkg-buildflags (hardening)" ${_default})

if(TESSALINK_DEBIAN_BUILDFLAGS)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "TESSALINK_DEBIAN_BUILDFLAGS needs dpkg-buildflags (package dpkg-dev)")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE _flags
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    set(DEBIAN_${kind} ${_flags})
  endforeach()
  # The build type already chooses optimisation and debug information.
  list(FILTER DEBIAN_CXXFLAGS EXCLUDE REGEX "^-(O[0-9s]?|g)$")
  # gcc applies the last map that matches, so this one wins for a build
  # directory inside the tree.
  list(APPEND DEBIAN_CXXFLAGS -ffile-prefix-map=${CMAKE_BINARY_DIR}=./build)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${DEBIAN_CPPFLAGS};${DEBIAN_CXXFLAGS}>")
  add_link_options(${DEBIAN_LDFLAGS})
  message(STATUS "Debian build flags: ${DEBIAN_CPPFLAGS} ${DEBIAN_CXXFLAGS} ${DEBIAN_LDFLAGS}")
endif()
