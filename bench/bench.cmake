# The benchmark smoke test: every kernel this system can run yet, shrunk to small
# sizes, must leave its checksum. Timing belongs to bench/run, not to the tests.
add_test(NAME bench.smoke
         COMMAND bash ${CMAKE_SOURCE_DIR}/bench/smoke.sh $<TARGET_FILE:vexa_script>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(bench.smoke PROPERTIES LABELS bench TIMEOUT 300)
