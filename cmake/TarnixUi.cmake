# The window code: the static library tarnui on wxWidgets 3.2 (GTK3), built from the files each
# folder lists for it (its ui/ subfolder). Only the tarnix program and the window tests link it;
# the layers below never find wxWidgets. Included only when TARNIX_GUI is on.
# The toolkit's web view library and WebKitGTK are linked only by the module tarnix_web (below).
find_package(wxWidgets 3.2 REQUIRED COMPONENTS propgrid stc aui core base)

add_library(tarnix_wx INTERFACE)
target_include_directories(tarnix_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(tarnix_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(tarnix_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(tarnix_wx INTERFACE ${wxWidgets_LIBRARIES})
# The window calls GTK itself in a few places (a dialog's answer, the tree's buttons).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(tarnix_wx INTERFACE PkgConfig::GTK3)
# The window tests put the virtual display's pointer and keyboard focus back between tests.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 gdk-3.0)

add_library(tarnui STATIC)
target_link_libraries(tarnui PUBLIC tarn_app tarnix_wx)

# tarnix_web: the page control on wxWebView and WebKitGTK, a module the window opens with its
# first page (views/ui/web_page.h), so that a window showing no page loads neither the web
# engine nor the libraries it brings. Built into lib/tarnix beside bin/ and installed there:
# the program finds it at <its folder>/../lib/tarnix/tarnix-web.so.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base)
pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
add_library(tarnix_web MODULE)
target_include_directories(tarnix_web PRIVATE "${PROJECT_SOURCE_DIR}")
target_include_directories(tarnix_web SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(tarnix_web PRIVATE ${wxWidgets_DEFINITIONS})
target_compile_options(tarnix_web PRIVATE ${wxWidgets_CXX_FLAGS})
target_link_libraries(tarnix_web PRIVATE ${wxWidgets_LIBRARIES} PkgConfig::WEBKIT2GTK)
set_target_properties(tarnix_web PROPERTIES PREFIX "" OUTPUT_NAME tarnix-web
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib/tarnix")
install(TARGETS tarnix_web LIBRARY DESTINATION lib/tarnix)
# tarnix_web_engine: WebKitGTK and the libraries it brings, with no code of the toolkit's. The
# window maps it on a worker thread when its first page is asked for, so that the page control's
# module, opened on the window thread, finds the engine loaded (mapping and relocating the
# engine took the window away from its events for a quarter of a second and more).
add_library(tarnix_web_engine MODULE)
target_link_libraries(tarnix_web_engine PRIVATE PkgConfig::WEBKIT2GTK)
set_target_properties(tarnix_web_engine PROPERTIES PREFIX "" OUTPUT_NAME tarnix-web-engine
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib/tarnix")
install(TARGETS tarnix_web_engine LIBRARY DESTINATION lib/tarnix)
add_dependencies(tarnix_web tarnix_web_engine)

# tarnix_gui_tests(): one GoogleTest program gui_tests from app/ui/tests, run suite by suite
# beside a window manager.
function(tarnix_gui_tests)
  if(NOT TARNIX_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/tests/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(gui_tests ${srcs})
  target_compile_options(gui_tests PRIVATE ${TARNIX_TEST_COMPILE_OPTIONS})
  # The toolkit's headers are two thirds of a window test file's parse: precompiled once, as the
  # system headers of every test program are (cmake/Tarnix.cmake).
  target_precompile_headers(gui_tests PRIVATE ${TARNIX_TEST_PRECOMPILED_HEADERS}
    <wx/wx.h> <wx/uiaction.h> <wx/aui/auibook.h> <wx/propgrid/propgrid.h> <wx/stc/stc.h>
    <wx/clipbrd.h> <wx/dataobj.h> <wx/listctrl.h> <wx/modalhook.h> <wx/notebook.h> <wx/vlbox.h>)
  target_link_libraries(gui_tests PRIVATE tarnui GTest::gtest GTest::gmock PkgConfig::X11)
  # The pages of the tests come through the web engine's module, as the program's do.
  add_dependencies(gui_tests tarnix_web)
  tarnix_test_dir_header(gui_tests "${CMAKE_CURRENT_SOURCE_DIR}/ui/tests")
  # One test per suite, its tests in an order of chance (the seed is printed first), each on a
  # virtual display of its own beside the window manager (openbox, as users have one), with
  # settings and data folders that start empty as on a fresh machine (scripts/on-display): a
  # test that counts on what an earlier one left (a loaded module, a warm cache, a window's size)
  # or leaves something behind for the next fails here, the suite's first test included. Suites
  # run side by side, as many as CTest is given cores.
  set(suites "")
  foreach(src IN LISTS srcs)
    file(STRINGS "${src}" lines REGEX "^TEST(_F)?\\(")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
      list(APPEND suites "${suite}")
    endforeach()
  endforeach()
  set(suite_of_each_test ${suites})
  list(REMOVE_DUPLICATES suites)
  # Leak checks are off: the toolkit keeps caches for the life of the process.
  set(environment "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/cmake/ubsan-gui.supp;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
  # A suite of many tests starts before one of few, so that the last to end is a short one.
  foreach(suite IN LISTS suites)
    set(of_suite ${suite_of_each_test})
    list(FILTER of_suite INCLUDE REGEX "^${suite}$")
    list(LENGTH of_suite tests_of_suite)
    add_test(NAME gui_tests.${suite}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/on-display ${CMAKE_BINARY_DIR}/test-gui/${suite}
              timeout 300 $<TARGET_FILE:gui_tests> --gtest_filter=${suite}.* --gtest_shuffle)
    set_tests_properties(gui_tests.${suite} PROPERTIES TIMEOUT 330 COST ${tests_of_suite} ENVIRONMENT "${environment}")
  endforeach()
endfunction()
