# Registers a gtest program's tests with ctest one gtest suite to a ctest test: the suite's
# tests run in one process. A process a test spent most of the run starting the sanitized
# program and checking it for leaks at exit (about a second each, for tests that take
# milliseconds). The suites named in `apart` (tests of minutes each) keep a process a test, so
# that they spread over the jobs. Like gtest_discover_tests' PRE_TEST mode, the program is
# listed when ctest starts and has been rebuilt since the last listing. A ctest test is named
# after its suite: suite names differ across the programs.
function(krux_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "APART")
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(lister "${PROJECT_SOURCE_DIR}/cmake/TestSuitesList.cmake")
  string(CONCAT content
    "set(program [==[$<TARGET_FILE:${target}>]==])\n"
    "set(ctest_file [==[${ctest_file}]==])\n"
    "if(EXISTS \"\${program}\")\n"
    "  if(NOT EXISTS \"\${ctest_file}\" OR NOT \"\${ctest_file}\" IS_NEWER_THAN \"\${program}\"\n"
    "     OR NOT \"\${ctest_file}\" IS_NEWER_THAN [==[${lister}]==])\n"
    "    set(working_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "    set(apart [==[${arg_APART}]==])\n"
    "    include([==[${lister}]==])\n"
    "  endif()\n"
    "  include(\"\${ctest_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
