# Three kinds of tests: GoogleTest routines, script tables run through vexa_script,
# and end-to-end runs of the real driftglow binary.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
if(UNIT_TEST_SOURCES)
  add_executable(unit_tests ${UNIT_TEST_SOURCES})
  target_link_libraries(unit_tests PRIVATE vexa_core GTest::gtest GTest::gtest_main util)
  # A process per test would spend most of the time starting the sanitizers:
  # the routine tests run in a few shards instead.
  set(UNIT_SHARDS 4)
  math(EXPR last_shard "${UNIT_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME unit.shard${shard} COMMAND unit_tests --gtest_brief=1)
    set_tests_properties(unit.shard${shard} PROPERTIES TIMEOUT 600 COST 45
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${UNIT_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endif()

# The runner carries the script driver's own entry point (its sources, compiled in
# once more under another name) and runs each case in a forked copy of itself.
get_target_property(SCRIPT_DRIVER_SOURCES vexa_script SOURCES)
list(FILTER SCRIPT_DRIVER_SOURCES EXCLUDE REGEX "vexa_script_main\\.cpp$")
add_executable(script_runner ${CMAKE_SOURCE_DIR}/tests/script_runner.cpp
               ${CMAKE_SOURCE_DIR}/tests/vexa_script_entry.cpp ${SCRIPT_DRIVER_SOURCES})
get_target_property(SCRIPT_DRIVER_LIBRARIES vexa_script LINK_LIBRARIES)
get_target_property(SCRIPT_DRIVER_DEFINITIONS vexa_script COMPILE_DEFINITIONS)
target_link_libraries(script_runner PRIVATE ${SCRIPT_DRIVER_LIBRARIES})
target_compile_definitions(script_runner PRIVATE ${SCRIPT_DRIVER_DEFINITIONS})
# A long table is split into shards of about this many cases, one ctest test each
# (script.NAME.0, script.NAME.1 ...), so that ctest spreads it over the cores.
set(SCRIPT_CASES_PER_SHARD 40)
file(GLOB SCRIPT_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.vxt)
foreach(table ${SCRIPT_TABLES})
  get_filename_component(name ${table} NAME_WE)
  # Counted at configure time: re-run cmake when the table changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} case_lines REGEX "^=== ")
  list(LENGTH case_lines cases)
  math(EXPR shards "(${cases} + ${SCRIPT_CASES_PER_SHARD} - 1) / ${SCRIPT_CASES_PER_SHARD}")
  # COST (about a second a case on two cores) lets the first run, which has no
  # measured times yet, start the longest tests first.
  if(shards LESS_EQUAL 1)
    add_test(NAME script.${name} COMMAND script_runner ${table} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(script.${name} PROPERTIES TIMEOUT 300 COST ${cases})
    continue()
  endif()
  math(EXPR cost "${cases} / ${shards}")
  math(EXPR last_shard "${shards} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME script.${name}.${shard} COMMAND script_runner --shard ${shard}/${shards} ${table}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(script.${name}.${shard} PROPERTIES TIMEOUT 300 COST ${cost})
  endforeach()
endforeach()

# A display address that takes the connection and never answers.
add_executable(silent_listener ${CMAKE_SOURCE_DIR}/tests/e2e/silent_listener.cpp)

file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${E2E_TESTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name}
           COMMAND bash ${script} ${CMAKE_BINARY_DIR}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # 77: a tool outside the project cannot run here; the script says why.
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 COST 40)
endforeach()
# Both install from this build, which writes its one install_manifest.txt.
set_tests_properties(e2e.install_prefix e2e.debian_package PROPERTIES RESOURCE_LOCK install_manifest)
# About a minute of steady work with resident memory watched; its own label.
add_test(NAME soak COMMAND bash ${CMAKE_SOURCE_DIR}/tests/soak/soak.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(soak PROPERTIES TIMEOUT 300 LABELS soak COST 90)
include(${CMAKE_SOURCE_DIR}/tests/plugins.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/tests/plugin_window.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/bench/bench.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/fuzz/fuzz.cmake OPTIONAL)
