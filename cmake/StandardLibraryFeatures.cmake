# libstdc++ 12 offers std::expected only to compilers that announce C++20's
# full concepts (__cpp_concepts >= 202002L). Clang before 19 announces an
# older value although it implements what <expected> relies on (conditionally
# trivial special members), so clang on libstdc++ would find no std::expected.
# There, and only there, the announced value is raised.
include(CheckCXXSourceCompiles)

set(CORVANE_EXPECTED_PROBE "#include <expected>
int main() { return std::expected<int, int>(0).value(); }")
check_cxx_source_compiles("${CORVANE_EXPECTED_PROBE}" CORVANE_HAS_STD_EXPECTED)
if(NOT CORVANE_HAS_STD_EXPECTED AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CORVANE_CONCEPTS_ANNOUNCEMENT -U__cpp_concepts -D__cpp_concepts=202002L)
  string(JOIN " " CMAKE_REQUIRED_FLAGS ${CORVANE_CONCEPTS_ANNOUNCEMENT})
  check_cxx_source_compiles("${CORVANE_EXPECTED_PROBE}" CORVANE_HAS_STD_EXPECTED_WITH_CONCEPTS_ANNOUNCED)
  unset(CMAKE_REQUIRED_FLAGS)
  if(CORVANE_HAS_STD_EXPECTED_WITH_CONCEPTS_ANNOUNCED)
    add_compile_options(${CORVANE_CONCEPTS_ANNOUNCEMENT})
  endif()
endif()
if(NOT CORVANE_HAS_STD_EXPECTED AND NOT CORVANE_HAS_STD_EXPECTED_WITH_CONCEPTS_ANNOUNCED)
  message(FATAL_ERROR "This compiler and standard library offer no std::expected")
endif()
