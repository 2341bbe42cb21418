# The window code: every .cpp in a ui/ subfolder (outside tests/) builds the static library
# tarnui on wxWidgets 3.2 (GTK3). Only the tarnix program links it; the core never does.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS aui core base)

add_library(tarnix_wx INTERFACE)
target_include_directories(tarnix_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(tarnix_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(tarnix_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(tarnix_wx INTERFACE ${wxWidgets_LIBRARIES})

file(GLOB_RECURSE tarnui_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/*/ui/*.cpp")
list(FILTER tarnui_srcs EXCLUDE REGEX "/(tests|build[^/]*)/")
add_library(tarnui STATIC ${tarnui_srcs})
target_link_libraries(tarnui PUBLIC tarncore tarnix_wx)

# tarnix_gui_tests(): one GoogleTest program gui_tests from app/ui/tests, run suite by suite
# under a virtual display with its own settings folder. Leak checks are off: the toolkit keeps caches for the
# life of the process.
function(tarnix_gui_tests)
  if(NOT TARNIX_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/tests/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(gui_tests ${srcs})
  target_link_libraries(gui_tests PRIVATE tarnui GTest::gtest GTest::gmock)
  target_compile_definitions(gui_tests PRIVATE
    TARNIX_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/ui/tests"
    TARNIX_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  # One test per suite, so that each gets its own time limit; they share the virtual display
  # starter and so run one after another.
  set(suites "")
  foreach(src IN LISTS srcs)
    file(STRINGS "${src}" lines REGEX "^TEST(_F)?\\(")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
      list(APPEND suites "${suite}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  foreach(suite IN LISTS suites)
    add_test(NAME gui_tests.${suite}
      COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
              timeout 300 $<TARGET_FILE:gui_tests> --gtest_filter=${suite}.*)
    set_tests_properties(gui_tests.${suite} PROPERTIES TIMEOUT 330 RESOURCE_LOCK virtual_display
      ENVIRONMENT "TARNIX_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-registry-gui;ASAN_OPTIONS=detect_leaks=0;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
  endforeach()
endfunction()
