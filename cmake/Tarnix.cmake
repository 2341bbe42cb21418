# Helpers shared by every folder's CMakeLists.txt.
#
# A folder lists its files once per library (paths relative to the folder):
#   target_sources(tarn_model PRIVATE
#     edi_file.cpp
#     edi_grp.cpp)
#   if(TARNIX_GUI)
#     target_sources(tarnui PRIVATE
#       ui/edi_tree_view.cpp)
#   endif()
#   tarnix_tests(engine_tests LIBS tarn_dict)
# Test programs take every tests/*.cpp of the folder; nothing else is globbed.

# The folders of this build that tests and developer tools read are written into headers, not
# given as -D options: a compile command then names no folder of its own checkout, and ccache
# (base_dir) serves one checkout's objects to another. tarnix_build_dirs.h holds the build's
# folders; tarnix_test_dir.h, one a test program, names the folder of its test files as well.
function(tarnix_write_build_dirs)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/tarnix_build_dirs.h" CONTENT [[
// Written by CMake: the folders of this build that tests and developer tools read.
#pragma once
#define TARNIX_BIN_DIR "@CMAKE_RUNTIME_OUTPUT_DIRECTORY@"
#define TARNIX_BUILD_DICTIONARY_DIR "@TARNIX_DICTIONARY_DIR@"
#define TARNIX_DICTIONARY_DIR "@TARNIX_DICTIONARY_DIR@"
#define TARNIX_SHIPPED_DICTIONARY_DIR "@TARNIX_SHIPPED_DICTIONARY_DIR@"
#define TARNIX_DICT_SOURCE_DIR "@CMAKE_SOURCE_DIR@/data/dictionaries"
#define TARNIX_MARIADB_ENV "@NET_MARIADB_DIR@/env"
]] @ONLY)
endfunction()

# tarnix_test_dir_header(TARGET DIR): TARGET's tarnix_test_dir.h, naming DIR as TARNIX_TEST_DIR.
function(tarnix_test_dir_header target dir)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_dirs")
  file(CONFIGURE OUTPUT "${folder}/tarnix_test_dir.h" CONTENT [[
// Written by CMake: the folder of this test program's files, and the build's folders.
#pragma once
#include "tarnix_build_dirs.h"
#define TARNIX_TEST_DIR "@dir@"
]] @ONLY)
  target_include_directories(${target} PRIVATE "${folder}")
endfunction()

# The system headers most test files include, compiled once per test program into a precompiled
# header that every test file of it starts from: parsing them again in each of some two hundred
# test files was about half of a test file's compile time (these headers alone took five seconds a
# file). Only system headers: a test file still sees exactly the project headers it includes.
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns this off (every file still includes what it uses).
set(TARNIX_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view> <thread>
  <vector> <unistd.h> <sys/stat.h> <sys/wait.h>)

# tarnix_tests(NAME LIBS lib... [PROPERTIES key value ...]): one GoogleTest program from
# tests/*.cpp of the calling folder, linked with LIBS (the folder's library and whatever its
# tests call directly); PROPERTIES are added to its test.
function(tarnix_tests name)
  if(NOT TARNIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS;PROPERTIES" ${ARGN})
  if(NOT T_LIBS)
    message(FATAL_ERROR "tarnix_tests(${name}): name the libraries to link with LIBS")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${TARNIX_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${TARNIX_TEST_PRECOMPILED_HEADERS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  tarnix_test_dir_header(${name} "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  # The program runs whole, in one process and a shuffled order (the seed is printed first, and
  # --gtest_random_seed=N runs that order again): a case that passes alone but fails after another
  # one (state left behind in the process), or passes only after another, shows here. Each case
  # runs once: a run of each case alone as well would find nothing more than a new order does,
  # at three times the processor time (a process of its own for each of 1,500 cases).
  add_test(NAME ${name}.whole COMMAND ${name} --gtest_shuffle)
  # (started before the window suites, which are many and short beside them)
  set_tests_properties(${name}.whole PROPERTIES COST 1000
    ENVIRONMENT "TARNIX_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-registry/${name}" ${T_PROPERTIES})
endfunction()

# All targets defined in `dir` and the folders below it.
function(_tarnix_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tarnix_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# tarnix_own_target_options(option...): adds the options to every target the source tree defines
# that compiles code (not imported targets, not interface or custom targets). Called once, after
# every folder is added, so that a new target gets the warnings without asking.
function(tarnix_own_target_options)
  _tarnix_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${ARGN})
  endforeach()
endfunction()

# tarnix_check_sources(folder...): fails the configure step when a .cpp of a folder (outside
# tests/, and outside ui/ when the window is not built) is in no target's sources.
function(tarnix_check_sources)
  _tarnix_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(listed)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src IN LISTS srcs)
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" NORMALIZE)
      list(APPEND listed "${src}")
    endforeach()
  endforeach()
  set(missing)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    list(FILTER srcs EXCLUDE REGEX "/tests/")
    if(NOT TARNIX_GUI)
      list(FILTER srcs EXCLUDE REGEX "/(ui|cli|htmlprint)/")
    endif()
    foreach(src IN LISTS srcs)
      if(NOT src IN_LIST listed)
        file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${src}")
        list(APPEND missing "${rel}")
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "These files are in no target; add each to the target_sources() list "
                        "of its folder's CMakeLists.txt:\n  ${text}")
  endif()
endfunction()

# The unit tests of a script in scripts/ (scripts/tests/<pattern>), as the CTest test `name`.
function(tarnix_script_tests name pattern)
  add_test(NAME ${name}
    COMMAND /usr/bin/python3 -m unittest discover -s "${CMAKE_SOURCE_DIR}/scripts/tests" -p "${pattern}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endfunction()

# A source check: scripts/<script> run on `target` (a folder) as the test `name`, and its unit
# tests on small trees (scripts/tests/<pattern>) as the test `checker`.
function(tarnix_source_check name checker script pattern target)
  add_test(NAME ${name} COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/${script}" "${target}")
  tarnix_script_tests(${checker} ${pattern})
endfunction()

# tarnix_write_layers(lib...): writes what each layer library links (its LINK_LIBRARIES) into
# build/layers.txt, one "lib: item;item" line each, and adds the test that compares them with
# the allowed table in cmake/check_layers.cmake.
function(tarnix_write_layers)
  set(text "")
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      get_target_property(links ${lib} LINK_LIBRARIES)
      if(NOT links)
        set(links "")
      endif()
      string(APPEND text "${lib}: ${links}\n")
    endif()
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/layers.txt" "${text}")
  if(TARNIX_TESTS)
    add_test(NAME cmake_layers
      COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_BINARY_DIR}/layers.txt
              -P "${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake")
    # The check itself fails on a layer that links more than it may.
    file(WRITE "${CMAKE_BINARY_DIR}/layers-broken.txt"
         "tarn_common: Threads::Threads;CURL::libcurl;ODBC::ODBC\n"
         "tarn_model: tarn_common;LibXml2::LibXml2\n"
         "tarn_dict: tarn_model\n"
         "tarn_app: tarn_dict;ODBC::ODBC;LibXml2::LibXml2;LibXslt::LibXslt\n")
    add_test(NAME cmake_layers_rejects_more
      COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_BINARY_DIR}/layers-broken.txt
              -P "${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake")
    set_tests_properties(cmake_layers_rejects_more PROPERTIES WILL_FAIL TRUE)
    # Nor may the model link the dictionaries.
    file(WRITE "${CMAKE_BINARY_DIR}/layers-model-up.txt"
         "tarn_common: Threads::Threads;CURL::libcurl;ODBC::ODBC\n"
         "tarn_model: tarn_common;tarn_dict\n"
         "tarn_dict: tarn_model\n"
         "tarn_app: tarn_dict;ODBC::ODBC;CURL::libcurl;LibXml2::LibXml2;LibXslt::LibXslt;OpenSSL::SSL;OpenSSL::Crypto\n")
    add_test(NAME cmake_layers_rejects_model_up
      COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_BINARY_DIR}/layers-model-up.txt
              -P "${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake")
    set_tests_properties(cmake_layers_rejects_model_up PROPERTIES WILL_FAIL TRUE)
    # A correct file passes the same check (the failing ones fail for what they add).
    file(WRITE "${CMAKE_BINARY_DIR}/layers-good.txt"
         "tarn_common: Threads::Threads;CURL::libcurl;ODBC::ODBC\n"
         "tarn_model: tarn_common\n"
         "tarn_dict: tarn_model\n"
         "tarn_app: tarn_dict;ODBC::ODBC;CURL::libcurl;LibXml2::LibXml2;LibXslt::LibXslt;OpenSSL::SSL;OpenSSL::Crypto\n")
    add_test(NAME cmake_layers_accepts_good
      COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_BINARY_DIR}/layers-good.txt
              -P "${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake")
    tarnix_source_check(include_rules include_rules_checker check-includes test_check_includes.py
                        "${CMAKE_SOURCE_DIR}")
    tarnix_source_check(settings_table settings_table_checker check-settings test_check_settings.py
                        "${CMAKE_SOURCE_DIR}")
    tarnix_source_check(view_frame_rules view_frame_rules_checker check-view-frame test_check_view_frame.py
                        "${CMAKE_SOURCE_DIR}")
    # The libraries' writable data against docs/GLOBALS.md (nm on the built archives).
    tarnix_source_check(globals_check globals_checker check-globals test_check_globals.py
                        "${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}")
    tarnix_script_tests(bench_targets_script test_bench_targets.py)
    tarnix_script_tests(user_guide_script test_md2html.py)
    tarnix_script_tests(run_sample_script test_run_sample.py)
    tarnix_script_tests(test_failures_script test_test_failures.py)
  endif()
endfunction()
