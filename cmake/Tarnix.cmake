# Helpers shared by every folder's CMakeLists.txt.

# tarnix_core_sources(): adds every .cpp below the calling folder to the core library,
# except tests/ (test programs), ui/ (window code) and cli/ (program entry points).
function(tarnix_core_sources)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "/(tests|ui|cli)/")
  if(srcs)
    target_sources(tarncore PRIVATE ${srcs})
  endif()
endfunction()

# tarnix_tests(NAME [LIBS ...] [PROPERTIES key value ...]): one GoogleTest program from
# tests/*.cpp of the calling folder; PROPERTIES are added to every discovered test.
function(tarnix_tests name)
  if(NOT TARNIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE tarncore GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    TARNIX_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
    TARNIX_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TARNIX_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-registry" ${T_PROPERTIES})
endfunction()
