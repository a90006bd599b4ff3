# Third-party code, built from Debian's source packages that scripts/setup unpacked.
find_package(Threads REQUIRED)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GIF)   # giflib: an independent GIF decoder for the native tests
endif()

if(NOT EXISTS "${DEPS_SOURCE_DIR}/sqlite3/.ready" OR NOT EXISTS "${DEPS_SOURCE_DIR}/pcre2/.ready")
  message(FATAL_ERROR "Third-party sources missing in '${DEPS_SOURCE_DIR}': run scripts/setup")
endif()

# --- SQLite: the amalgamation is made from the source package once per machine, beside it,
# and shared by every build folder (it depends on the source package alone).
set(QV_SQLITE_DIR "${DEPS_SOURCE_DIR}/sqlite3-amalgamation")
file(LOCK "${DEPS_SOURCE_DIR}/sqlite3-amalgamation.lock" GUARD FILE)
if(NOT EXISTS "${QV_SQLITE_DIR}/.ready")
  set(_src "${DEPS_SOURCE_DIR}/sqlite3")
  set(_work "${CMAKE_BINARY_DIR}/_deps/sqlite-amalg")
  file(REMOVE_RECURSE "${_work}")
  file(MAKE_DIRECTORY "${_work}")
  message(STATUS "Making the SQLite amalgamation")
  # main.mk directly is much faster than configure and gives the same sqlite3.c.
  execute_process(
    COMMAND make -f "${_src}/main.mk" "TOP=${_src}" "BCC=gcc -O2" TCC=gcc
            "TCCX=gcc -I. -I${_src}/src -I${_src}/ext/rtree -I${_src}/ext/fts3"
            NAWK=awk TCLSH_CMD=tclsh THREADLIB=-lpthread TLIBS= sqlite3.c
    WORKING_DIRECTORY "${_work}" RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    file(REMOVE_RECURSE "${_work}")
    file(MAKE_DIRECTORY "${_work}")
    execute_process(COMMAND "${_src}/configure" WORKING_DIRECTORY "${_work}"
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(_rc EQUAL 0)
      execute_process(COMMAND make sqlite3.c WORKING_DIRECTORY "${_work}"
                      RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not make the SQLite amalgamation")
  endif()
  file(REMOVE_RECURSE "${QV_SQLITE_DIR}")
  file(COPY "${_work}/sqlite3.c" "${_work}/sqlite3.h" DESTINATION "${QV_SQLITE_DIR}")
  file(TOUCH "${QV_SQLITE_DIR}/.ready")
  file(REMOVE_RECURSE "${_work}")
endif()
file(LOCK "${DEPS_SOURCE_DIR}/sqlite3-amalgamation.lock" RELEASE)

add_library(sqlite3 STATIC "${QV_SQLITE_DIR}/sqlite3.c")
target_include_directories(sqlite3 SYSTEM PUBLIC "${QV_SQLITE_DIR}")
target_compile_definitions(sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_DEFAULT_FOREIGN_KEYS=1 SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE
  SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_USE_URI=0)
# One huge translation unit: without debug info it builds much faster.
set_source_files_properties("${QV_SQLITE_DIR}/sqlite3.c" PROPERTIES COMPILE_OPTIONS "-w;-g0;-fno-sanitize=all")
target_link_libraries(sqlite3 PRIVATE Threads::Threads)
set_target_properties(sqlite3 PROPERTIES POSITION_INDEPENDENT_CODE ON)

# --- PCRE2, 8-bit only, static, no JIT (the shipped and the tested builds take one path).
set(PCRE2_BUILD_PCRE2_8 ON CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2_16 OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2_32 OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_UNICODE ON CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_JIT OFF CACHE BOOL "" FORCE)
set(PCRE2_STATIC_PIC ON CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2GREP OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBBZ2 OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBZ OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBEDIT OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBREADLINE OFF CACHE BOOL "" FORCE)
set(PCRE2_SHOW_REPORT OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(BUILD_STATIC_LIBS ON CACHE BOOL "" FORCE)
add_subdirectory("${DEPS_SOURCE_DIR}/pcre2" "${CMAKE_BINARY_DIR}/_deps/pcre2" EXCLUDE_FROM_ALL SYSTEM)
add_library(qv_pcre2 INTERFACE)
target_link_libraries(qv_pcre2 INTERFACE pcre2-8-static)
target_compile_definitions(qv_pcre2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)

# --- GoogleTest from the system's source copy.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
