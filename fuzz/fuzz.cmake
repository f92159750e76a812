# Fuzz targets. With VEXA_FUZZ (clang, see fuzz/run) each links libFuzzer; in the
# ordinary build each links a replay main that runs its saved corpus as a test.
option(VEXA_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)
set(FUZZ_CORE_TARGETS fuzz_parse fuzz_eval fuzz_list fuzz_text fuzz_preprocess fuzz_format fuzz_http)
# The plug-in's targets run its objects on the off-screen stand-in for its X layer.
set(FUZZ_PLUGIN_TARGETS fuzz_ini fuzz_win)
set(FUZZ_TARGETS ${FUZZ_CORE_TARGETS})
if(TARGET vexa_win_objects)
  list(APPEND FUZZ_TARGETS ${FUZZ_PLUGIN_TARGETS})
  set(FUZZ_PLUGIN_SOURCES ${PLUGIN_SOURCES})
  list(FILTER FUZZ_PLUGIN_SOURCES EXCLUDE REGEX ".*/plugin/x11_(window|drawing)\\.cpp$")
  add_library(fuzz_plugin_objects OBJECT ${FUZZ_PLUGIN_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/offscreen_display.cpp)
  target_link_libraries(fuzz_plugin_objects PUBLIC vexa_win_foundation)
endif()

foreach(target ${FUZZ_TARGETS})
  if(VEXA_FUZZ)
    add_executable(${target} ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME fuzz.${target}
             COMMAND ${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # As under fuzz/run: a huge request fails as the program would see it fail.
    set_tests_properties(fuzz.${target} PROPERTIES LABELS fuzz TIMEOUT 300
      ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=512")
  endif()
  if(target IN_LIST FUZZ_PLUGIN_TARGETS)
    target_link_libraries(${target} PRIVATE fuzz_plugin_objects)
  else()
    target_link_libraries(${target} PRIVATE vexa_core)
  endif()
endforeach()

# The evaluation budget of the targets that evaluate scripts sits between the
# commands and the evaluator.
foreach(target fuzz_eval fuzz_preprocess)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/sandbox.cpp)
  target_link_options(${target} PRIVATE -Wl,--wrap=_Z8vexaEvalP10vexaInterpPKcssPv
                      -Wl,--wrap=_Z12vexaEvalHeldP10vexaInterpR14vexaHeldScriptP13vexaIntAnswer)
endforeach()
