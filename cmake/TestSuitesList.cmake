# Run by ctest (from a program's include file, see TestSuites.cmake): lists the gtest program
# `program` and writes `ctest_file`, a ctest test per suite (a test per test for the suites in
# `apart`). Disabled tests are registered as disabled, as gtest_discover_tests does. Before
# ctest has timings of its own, a suite costs its number of tests and a test apart (a minute
# or more) a thousand, so that those start first and do not end the run alone.
execute_process(COMMAND "${program}" --gtest_list_tests
                WORKING_DIRECTORY "${working_dir}" TIMEOUT 60
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_error RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${program} failed (${listed}):\n${listing}${listing_error}")
endif()

set(lines "")
set(suite "")
set(suite_tests 0)
# One suite's ctest test: a suite of tests that take long together may run up to ten minutes
# more than one test may. It counts as skipped when none passed and gtest lists skipped ones
# after the passed count (a one-test suite that fails also passes none, and must fail).
macro(finish_suite)
  list(FIND apart "${suite}" suite_apart)
  if(NOT suite STREQUAL "" AND suite_tests GREATER 0 AND suite_apart EQUAL -1)
    math(EXPR timeout "300 + 30 * (${suite_tests} - 1)")
    if(timeout GREATER 900)
      set(timeout 900)
    endif()
    string(APPEND lines
      "add_test([==[${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]"
      " SKIP_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests\\.[^[]*\\[  SKIPPED \\]]==] TIMEOUT ${timeout} COST ${suite_tests})\n")
  endif()
endmacro()

string(REPLACE "\n" ";" listing "${listing}")
foreach(line IN LISTS listing)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    finish_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(suite_tests 0)
    list(FIND apart "${suite}" suite_apart)
  elseif(line MATCHES "^  ([^ ]+)")
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "^DISABLED_(.*)" OR suite MATCHES "^DISABLED_")
      # Shown as gtest_discover_tests showed them: named without the prefix, not run.
      string(REGEX REPLACE "^DISABLED_" "" shown_suite "${suite}")
      string(REGEX REPLACE "^DISABLED_" "" shown_test "${test}")
      set(name "${shown_suite}.${shown_test}")
      string(APPEND lines
        "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${suite}.${test}]==] --gtest_also_run_disabled_tests)\n"
        "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    elseif(NOT suite_apart EQUAL -1)
      set(name "${suite}.${test}")
      # These run the krux program, whose own watcher ends a run that hangs or runs away by
      # the run's processor time (tests/port/krux_process.h), which a loaded machine does not
      # stretch. Their time limit here is a backstop far past any run on a busy machine of
      # two processors. The soak plays every sample level for its time, a few at once (as many
      # as there are processors): on a machine of two it takes several times as long.
      set(test_timeout 1500)
      if(suite STREQUAL "KruxSoak")
        set(test_timeout 2400)
      endif()
      string(APPEND lines
        "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${name}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]"
        " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] TIMEOUT ${test_timeout} COST 1000)\n")
    else()
      math(EXPR suite_tests "${suite_tests} + 1")
    endif()
  endif()
endforeach()
finish_suite()
file(WRITE "${ctest_file}" "${lines}")
