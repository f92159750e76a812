# Fuzz targets. With VEXA_FUZZ (clang, see fuzz/run) each links libFuzzer; in the
# ordinary build each links a replay main that runs its saved corpus as a test.
option(VEXA_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)
set(FUZZ_TARGETS fuzz_parse fuzz_eval fuzz_list fuzz_text)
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
  target_link_libraries(${target} PRIVATE vexa_core)
endforeach()
# The evaluation budget of fuzz_eval sits between the commands and the evaluator.
target_link_options(fuzz_eval PRIVATE -Wl,--wrap=_Z8vexaEvalP10vexaInterpPKcssPv)
