# Run by CTest before the tests (see zelko_test_executable in Zelko.cmake): lists a test
# program's GoogleTest tests and writes the CTest script that registers them, one CTest test
# per GoogleTest suite. A suite's tests run in one process of the program
# (--gtest_filter=Suite.*), so CTest starts a sanitised program once per suite rather than once
# per test; a suite of a single test keeps that test's full name. The output of a failing
# suite names each failed test ("[  FAILED  ] Suite.Test").
#
# Arguments (-D or zelko_add_tests()): TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_PROPERTIES
# (properties of every test of the program), TEST_TIMEOUT (seconds one test may take),
# CTEST_FILE (the script to write), TEST_DISCOVERY_TIMEOUT.

function(zelko_add_tests)
  cmake_parse_arguments("" "" "TEST_EXECUTABLE;TEST_WORKING_DIR;TEST_TIMEOUT;CTEST_FILE;TEST_DISCOVERY_TIMEOUT"
    "TEST_PROPERTIES" ${ARGN})
  if(NOT EXISTS "${_TEST_EXECUTABLE}")
    message(FATAL_ERROR "No test program ${_TEST_EXECUTABLE}")
  endif()
  execute_process(COMMAND "${_TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${_TEST_WORKING_DIR}" TIMEOUT ${_TEST_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${_TEST_EXECUTABLE} failed (${result}):\n${output}")
  endif()

  # GoogleTest names hold no brackets or semicolons but parameter values printed after "#"
  # may: only the names before the comment are kept.
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "[" "" output "${output}")
  string(REPLACE "]" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(tests_${suite} "")
      set(disabled_${suite} FALSE)
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      set(test "${CMAKE_MATCH_1}")
      # Disabled tests stay out of their suite's run, as GoogleTest leaves them out of it.
      if(test MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
        set(disabled_${suite} TRUE)
      else()
        list(APPEND tests_${suite} "${test}")
      endif()
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    list(LENGTH tests_${suite} count)
    if(count EQUAL 0)
      continue()
    elseif(count EQUAL 1)
      # One test: its own name, and a skipped test shows as skipped.
      set(name "${suite}.${tests_${suite}}")
      set(filter "${name}")
      set(skip SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==])
    else()
      # A suite's run passes when its tests pass or skip; a skipped one shows in its output.
      set(name "${suite}")
      if(disabled_${suite})
        list(JOIN tests_${suite} ":${suite}." filter)
        set(filter "${suite}.${filter}")
      else()
        set(filter "${suite}.*")
      endif()
      set(skip "")
    endif()
    math(EXPR timeout "${_TEST_TIMEOUT} * ${count}")
    if(timeout GREATER 3600)
      set(timeout 3600)
    endif()
    string(APPEND script "add_test([==[${name}]==] [==[${_TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    set(props "")
    foreach(p IN LISTS _TEST_PROPERTIES)
      string(APPEND props " [==[${p}]==]")
    endforeach()
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${_TEST_WORKING_DIR}]==]"
      " TIMEOUT ${timeout}${props}")
    foreach(p IN LISTS skip)
      string(APPEND script " [==[${p}]==]")
    endforeach()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${_CTEST_FILE}" "${script}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  zelko_add_tests(TEST_EXECUTABLE "${TEST_EXECUTABLE}" TEST_WORKING_DIR "${TEST_WORKING_DIR}"
    TEST_PROPERTIES "${TEST_PROPERTIES}" TEST_TIMEOUT "${TEST_TIMEOUT}" CTEST_FILE "${CTEST_FILE}"
    TEST_DISCOVERY_TIMEOUT "${TEST_DISCOVERY_TIMEOUT}")
endif()
