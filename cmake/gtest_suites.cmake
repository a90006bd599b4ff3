# Script mode (run after a test program is linked): lists the program's tests and writes one
# CTest test per GoogleTest suite. A test program under Wine costs about a second to start, so
# a process per suite rather than per test is what keeps the Wine runs short.
# In: EXE, EMULATOR (may be empty), TARGET, OUT, PROPS (a file of set_tests_properties code
# that uses ${suite_test} and ${suite_timeout}), TIMEOUT (per test, may be empty).
cmake_minimum_required(VERSION 3.25)

set(cmd "${EXE}" --gtest_list_tests)
if(EMULATOR)
  set(cmd "${EMULATOR}" ${cmd})
endif()
# "Text file busy": a process the build forked while the linker still had the program open
# holds it for writing a moment longer; wait and try again.
foreach(attempt RANGE 1 5)
  execute_process(COMMAND ${cmd} OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc MATCHES "Text file busy")
    break()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
endforeach()
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${rc}):\n${listing}\n${errors}")
endif()

# "Suite." lines name a suite, indented lines its tests; "#" starts a comment.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite "")
set(count 0)
macro(flush_suite)
  if(suite AND count GREATER 0)
    set(test_name "${TARGET}:${suite}")
    set(timeout "")
    if(TIMEOUT)
      math(EXPR timeout "${TIMEOUT} * ${count}")
    endif()
    string(APPEND script
      "add_test([==[${test_name}]==] ${launcher} [==[--gtest_filter=${suite}.*]==])\n"
      "set(suite_test [==[${test_name}]==])\nset(suite_timeout \"${timeout}\")\n"
      "include([==[${PROPS}]==])\n")
  endif()
endmacro()
set(launcher "")
foreach(part IN LISTS cmd)
  if(NOT part STREQUAL "--gtest_list_tests")
    string(APPEND launcher " [==[${part}]==]")
  endif()
endforeach()
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    flush_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(count 0)
  elseif(line MATCHES "^  +[^ ]")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
flush_suite()
file(WRITE "${OUT}" "${script}")
