# The C++ libraries the build links. Debian's compiled builds of fmt,
# GoogleTest and cpp-httplib are made with libstdc++; a build on another
# standard library (libc++, the one macOS has) takes fmt header-only and
# builds the other two from their sources with the project's own flags.
option(CORVANE_CXX_LIBRARIES_FROM_SOURCE
       "Build fmt, GoogleTest and cpp-httplib with this build's standard library" OFF)
set(CORVANE_HTTPLIB_SOURCE_DIR "" CACHE PATH
    "Folder holding cpp-httplib's source split into httplib.h and httplib.cc, with CORVANE_CXX_LIBRARIES_FROM_SOURCE")

find_package(fmt REQUIRED)
add_library(corvane_fmt INTERFACE)
if(CORVANE_CXX_LIBRARIES_FROM_SOURCE)
  target_link_libraries(corvane_fmt INTERFACE fmt::fmt-header-only)
else()
  target_link_libraries(corvane_fmt INTERFACE fmt::fmt)
endif()

if(CORVANE_CXX_LIBRARIES_FROM_SOURCE)
  if(NOT CORVANE_HTTPLIB_SOURCE_DIR)
    message(FATAL_ERROR "CORVANE_HTTPLIB_SOURCE_DIR must name a folder for cpp-httplib's split source")
  endif()
  # A fresh clone has no source yet: unpack and split Debian's into place, so
  # that configuring the preset is all a build needs.
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-httplib-source.sh" "${CORVANE_HTTPLIB_SOURCE_DIR}"
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0 OR NOT EXISTS "${CORVANE_HTTPLIB_SOURCE_DIR}/httplib.cc")
    message(FATAL_ERROR "scripts/fetch-httplib-source.sh could not put cpp-httplib's source into "
                        "${CORVANE_HTTPLIB_SOURCE_DIR}")
  endif()
  find_package(OpenSSL REQUIRED)
  find_package(ZLIB REQUIRED)
  pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
  # Compiled once, as Debian's build of it is; its warnings are its authors' to fix.
  add_library(corvane_httplib STATIC "${CORVANE_HTTPLIB_SOURCE_DIR}/httplib.cc")
  target_compile_options(corvane_httplib PRIVATE -w)
  target_include_directories(corvane_httplib SYSTEM PUBLIC "${CORVANE_HTTPLIB_SOURCE_DIR}")
  # The same features as Debian's build, so both builds serve alike.
  target_compile_definitions(corvane_httplib PUBLIC
    CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
  target_link_libraries(corvane_httplib PUBLIC OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB PkgConfig::BROTLI)
else()
  add_library(corvane_httplib INTERFACE)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(corvane_httplib INTERFACE PkgConfig::CPP_HTTPLIB)
endif()

if(CORVANE_BUILD_TESTS)
  if(CORVANE_CXX_LIBRARIES_FROM_SOURCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its own build defines the GTest:: names the tests link.
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()
