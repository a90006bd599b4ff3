# Project-wide target helpers: one portable and one _win library per subsystem folder.

set(QV_CAN_RUN_TESTS TRUE)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(QV_CAN_RUN_TESTS FALSE)   # win32: built and linked, not run here
endif()

function(qv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 takes the prepend inside std::string's operator+ ("P" + text) for an
  # overlapping copy of 2^63 bytes: a false warning, which would refuse the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict>)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${QV_UNITY}
                        UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
  if(WIN32)
    target_compile_definitions(${target} PUBLIC
      UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()

# qv_library(name SOURCES ... [LIBS ...]) — a static library with the project's settings.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qv_target_defaults(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  if(name MATCHES "_win$")
    qv_precompile(${name} WINDOWS)
  endif()
endfunction()

# qv_test(name SOURCES ... [LIBS ...]) — a GoogleTest executable, registered where it can run.
function(qv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT TARGET qv_test_fixtures)
    qv_library(qv_test_fixtures SOURCES "${PROJECT_SOURCE_DIR}/tests/support/fixtures_dir.cpp")
    target_compile_definitions(qv_test_fixtures PRIVATE
      "QV_TEST_FIXTURES_DIR=\"${PROJECT_SOURCE_DIR}/tests/fixtures\"")
    set(_main_sources "${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp")
    if(WIN32)
      list(APPEND _main_sources "${PROJECT_SOURCE_DIR}/tests/support/starting_threads_win.cpp")
    endif()
    qv_library(qv_test_main SOURCES ${_main_sources} LIBS GTest::gtest)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qv_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_test_fixtures qv_test_main GTest::gmock GTest::gtest)
  target_compile_options(${name} PRIVATE ${QV_TEST_COMPILE_OPTIONS})
  if(WIN32 AND name MATCHES "(_win|e2e)_tests$")
    qv_precompile(${name} TEST WINDOWS)
  else()
    qv_precompile(${name} TEST)
  endif()
  if(QV_CAN_RUN_TESTS)
    qv_gtest_suites(${name} ${ARG_PROPERTIES})
  endif()
endfunction()

# qv_gtest_suites(target [property value]...) — one CTest test per GoogleTest suite of the
# program, found after it is linked (cmake/gtest_suites.cmake); a TIMEOUT is per test and is
# multiplied by the suite's number of tests.
function(qv_gtest_suites target)
  cmake_parse_arguments(P "" "TIMEOUT" "" ${ARGN})
  set(props "${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_properties.cmake")
  set(code "set_tests_properties(\${suite_test} PROPERTIES FAIL_REGULAR_EXPRESSION [==[wine: Unhandled]==]")
  foreach(p IN LISTS P_UNPARSED_ARGUMENTS)
    string(APPEND code " [==[${p}]==]")
  endforeach()
  if(P_TIMEOUT)
    string(APPEND code " TIMEOUT \${suite_timeout}")
  endif()
  file(WRITE "${props}" "${code})\n")
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DEXE=$<TARGET_FILE:${target}>"
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" "-DTARGET=${target}" "-DOUT=${suites}"
            "-DPROPS=${props}" "-DTIMEOUT=${P_TIMEOUT}" -P "${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake"
    BYPRODUCTS "${suites}"
    VERBATIM)
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include}"
    "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\nelse()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# qv_subsystem(folder LIBS ... WIN_LIBS ...) — the folder's portable library qv_<name>
# (every .cpp without the _win suffix) and, on Windows, qv_<name>_win (the _win files).
# <name> is the folder path with "/" as "_" (recording/gif -> qv_recording_gif).
function(qv_subsystem folder)
  cmake_parse_arguments(ARG "" "" "LIBS;WIN_LIBS" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  set(portable "")
  set(win "")
  foreach(f IN LISTS all)
    if(f MATCHES "_win\\.cpp$")
      list(APPEND win "${f}")
    else()
      list(APPEND portable "${f}")
    endif()
  endforeach()
  if(portable)
    qv_library(qv_${name} SOURCES ${portable} LIBS ${ARG_LIBS})
  else()
    add_library(qv_${name} INTERFACE)
    target_include_directories(qv_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_LIBS)
      target_link_libraries(qv_${name} INTERFACE ${ARG_LIBS})
    endif()
  endif()
  if(WIN32)
    if(win)
      qv_library(qv_${name}_win SOURCES ${win} LIBS qv_${name} ${ARG_WIN_LIBS})
    else()
      add_library(qv_${name}_win INTERFACE)
      target_link_libraries(qv_${name}_win INTERFACE qv_${name} ${ARG_WIN_LIBS})
    endif()
  endif()
endfunction()

# qv_subsystem_tests(folder LIBS ... WIN_LIBS ... [HOST_LIBS ...]) — tests/native/<folder> as
# <name>_tests (built everywhere; files ending in _host.cpp only natively) and, on Windows,
# tests/win/<folder> as <name>_win_tests.
function(qv_subsystem_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS;WIN_LIBS;HOST_LIBS;WIN_PROPERTIES" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB_RECURSE native CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/native/${folder}/*.cpp")
  if(WIN32)
    list(FILTER native EXCLUDE REGEX "_host\\.cpp$")
  endif()
  if(native)
    set(libs ${ARG_LIBS})
    if(NOT WIN32)
      list(APPEND libs ${ARG_HOST_LIBS})
    endif()
    qv_test(${name}_tests SOURCES ${native} LIBS ${libs})
  endif()
  if(WIN32)
    file(GLOB_RECURSE win CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/win/${folder}/*.cpp")
    # A *_probe folder is a program of its own (tests/CMakeLists.txt), not part of the suite.
    list(FILTER win EXCLUDE REGEX "_probe/[^/]*$")
    if(win)
      # One display, one mouse, one clipboard, one registry: the Wine suites take turns,
      # and scripts/test runs them with nothing else going on (pointer input lags under load).
      qv_test(${name}_win_tests SOURCES ${win} LIBS ${ARG_WIN_LIBS}
              PROPERTIES RESOURCE_LOCK desktop LABELS desktop ${ARG_WIN_PROPERTIES})
    endif()
  endif()
endfunction()

# qv_fuzzer(name SOURCES ... LIBS ...) — a libFuzzer target (fuzz preset only). scripts/test
# runs every bin/fuzz_* briefly, seeded from tests/fuzz/<name> when that folder exists.
option(QV_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(QV_FUZZ)
  add_custom_target(fuzzers)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
function(qv_fuzzer name)
  if(NOT QV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  qv_target_defaults(fuzz_${name})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${name})
endfunction()
