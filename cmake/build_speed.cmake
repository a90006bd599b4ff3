# What a build costs: a compiler cache shared by every checkout on the machine, precompiled
# headers for the heavy system and test headers, and tests compiled without optimisation.
# CI runs all presets on two cores within its time limit only with these.

# --- Compiler cache. QV_CCACHE=OFF, or CCACHE_DISABLE=1 at build time, gives a cold build.
option(QV_CCACHE "Compile through ccache when it is installed" ON)
set(QV_LAUNCHER "")
if(QV_CCACHE)
  find_program(QV_CCACHE_PROGRAM ccache)
  if(QV_CCACHE_PROGRAM)
    set(QV_LAUNCHER "${CMAKE_BINARY_DIR}/ccache-launch.sh")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/ccache-launch.sh.in" "${QV_LAUNCHER}" @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                       WORLD_READ WORLD_EXECUTE)
    set(CMAKE_C_COMPILER_LAUNCHER "${QV_LAUNCHER}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QV_LAUNCHER}")
  endif()
endif()
# __FILE__ (where GoogleTest reports a failure) names a source from the checkout's root, so that
# a clone at another path compiles to the same objects and finds them in the cache.
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
# For the sub-builds (ExternalProject) that compile with a toolchain of their own.
set(QV_LAUNCHER_ARGS "")
if(QV_LAUNCHER)
  set(QV_LAUNCHER_ARGS "-DCMAKE_C_COMPILER_LAUNCHER=${QV_LAUNCHER}"
                       "-DCMAKE_CXX_COMPILER_LAUNCHER=${QV_LAUNCHER}")
endif()

# --- Tests: their code is gtest macros and fixtures, whose optimisation costs far more
# compile time than it ever saves at run time; the code under test keeps the preset's level.
set(QV_TEST_COMPILE_OPTIONS "-O0" CACHE STRING "Extra compile options of the test programs")

# --- Precompiled headers: the standard library and GoogleTest in every test program,
# <windows.h> as well in the Windows libraries and window tests. Portable code never sees
# <windows.h> through them (its macros would collide with portable names). Each kind is made
# once per build, by a target of its own with the same flags, and reused by every target of
# that kind (GCC rejects a header made with other flags: -Winvalid-pch is an error here).
option(QV_PCH "Precompile the heavy headers" ON)
set(QV_PCH_STD <string> <vector> <memory> <functional> <algorithm> <stdexcept> <cstdint>
               <cstring>)
function(qv_precompile target)  # qv_precompile(target [TEST] [WINDOWS])
  cmake_parse_arguments(ARG "TEST;WINDOWS" "" "" ${ARGN})
  if(NOT QV_PCH)
    return()
  endif()
  set(headers "")
  set(owner qv_pch)
  if(ARG_WINDOWS)
    list(APPEND headers <windows.h>)
    string(APPEND owner _windows)
  endif()
  if(ARG_TEST)
    list(APPEND headers <gtest/gtest.h>)
    string(APPEND owner _test)
  endif()
  list(APPEND headers ${QV_PCH_STD})
  if(NOT TARGET ${owner})
    set(source "${CMAKE_BINARY_DIR}/${owner}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// The precompiled header's own unit.\n")
    add_library(${owner} STATIC EXCLUDE_FROM_ALL "${source}")
    qv_target_defaults(${owner})
    if(ARG_TEST)
      target_compile_options(${owner} PRIVATE ${QV_TEST_COMPILE_OPTIONS})
      target_link_libraries(${owner} PRIVATE GTest::gmock GTest::gtest)
    endif()
    target_precompile_headers(${owner} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# --- Unity builds: a target's sources compiled a batch at a time, so the standard library,
# GoogleTest and <windows.h> are parsed and their templates instantiated once per batch rather
# than once per file. qv_target_defaults applies it to every target of ours.
option(QV_UNITY "Compile each target's sources in batches (unity build)" ON)
set(QV_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# --- Linker: lld links the static test programs many times faster than GNU ld, natively and
# for MinGW alike. The MinGW drivers have a fixed linker path and take -fuse-ld=lld as that
# path with .lld appended (scripts/setup links it to lld); elsewhere GNU ld stays.
option(QV_LLD "Link with lld when the compiler can use it" ON)
if(QV_LLD)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-prog-name=ld
                  OUTPUT_VARIABLE QV_DEFAULT_LD OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_program(QV_LD_LLD NAMES ld.lld)
  if(QV_LD_LLD AND (NOT IS_ABSOLUTE "${QV_DEFAULT_LD}" OR EXISTS "${QV_DEFAULT_LD}.lld"))
    add_link_options(-fuse-ld=lld)
  else()
    message(STATUS "Linking with GNU ld: lld is not set up (scripts/setup)")
  endif()
endif()
