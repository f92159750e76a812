# The plug-in's window, drawing and win command: one test program that links the
# plug-in's own objects with a fake host (in-process tests, pixels under a private
# Xvfb), and a test host that runs scripts with the real loader for end-to-end runs.
if(TARGET vexa_win_objects)
  pkg_check_modules(PLUGIN_WINDOW_TEST_LIBS REQUIRED IMPORTED_TARGET x11 xtst xfixes)

  add_executable(win_test_host ${CMAKE_SOURCE_DIR}/tests/plugin_window/win_test_host.cpp)
  target_link_libraries(win_test_host PRIVATE vexa_core)
  add_dependencies(win_test_host vexa_win)

  file(GLOB PLUGIN_WINDOW_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/plugin_window/test_*.cpp)
  add_executable(plugin_window_tests ${PLUGIN_WINDOW_TESTS})
  target_link_libraries(plugin_window_tests PRIVATE vexa_win_objects PkgConfig::PLUGIN_WINDOW_TEST_LIBS
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(plugin_window_tests PRIVATE
                             WIN_TEST_HOST="$<TARGET_FILE:win_test_host>")
  add_dependencies(plugin_window_tests win_test_host)
  # One process: the suite shares one virtual display.
  add_test(NAME plugin_window COMMAND plugin_window_tests)
  set_tests_properties(plugin_window PROPERTIES TIMEOUT 300 LABELS x11)
endif()
