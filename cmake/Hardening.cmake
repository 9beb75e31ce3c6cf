# The core parses network answers and ZIP archives: a build that ships gets
# the hardening Debian builds its own packages with, as dpkg-buildflags
# gives it (stack protector, _FORTIFY_SOURCE, format strings checked,
# relocations read-only and bound at start), and control-flow protection
# where the compiler has it. Only the hardening flags are taken: -O and -g
# come from the build type, and its file prefix map would name this checkout
# in every object, which a compiler cache shared between checkouts cannot reuse.
# The sanitizer builds leave it off: _FORTIFY_SOURCE's checked copies of the
# C library's functions stand in the way of the sanitizers' own.
option(CORVANE_HARDENING "Build with the hardening flags dpkg-buildflags gives" OFF)
if(NOT CORVANE_HARDENING)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
function(corvane_dpkg_buildflags kind pattern out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags INCLUDE REGEX "${pattern}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

corvane_dpkg_buildflags(CXXFLAGS "^-fstack-protector|^-fstack-clash-protection$|^-fcf-protection|^-Werror=format-security$"
                        hardening_compile)
corvane_dpkg_buildflags(CPPFLAGS "^-D_FORTIFY_SOURCE=" hardening_fortify)
corvane_dpkg_buildflags(LDFLAGS "^-Wl,-z,(relro|now)$" hardening_link)

include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fcf-protection CORVANE_HAS_CF_PROTECTION)
if(CORVANE_HAS_CF_PROTECTION AND NOT hardening_compile MATCHES "-fcf-protection")
  list(APPEND hardening_compile -fcf-protection)
endif()

add_compile_options(${hardening_compile})
# _FORTIFY_SOURCE works on optimised code only, and warns on the rest.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${hardening_fortify}>")
add_link_options(${hardening_link})
message(STATUS "Hardening: ${hardening_compile} ${hardening_fortify} ${hardening_link}")
