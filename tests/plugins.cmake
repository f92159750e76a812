# The loader's test plug-ins: one source built into several variants, written
# beside the test programs so that a bare library name finds them.
if(COMMAND vexa_plugin_rules)
  set(TEST_PLUGIN_VARIANTS
    vexa_test=TEST_PLUGIN_COMPLETE
    vexa_test_refuses=TEST_PLUGIN_REFUSES
    vexa_test_partial=TEST_PLUGIN_MISSING_ENTRY
    vexa_test_bare=TEST_PLUGIN_BARE
    vexa_test_quiet=TEST_PLUGIN_NO_PUMP)
  foreach(variant ${TEST_PLUGIN_VARIANTS})
    string(REPLACE "=" ";" parts ${variant})
    list(GET parts 0 name)
    list(GET parts 1 definition)
    add_library(${name} MODULE ${CMAKE_SOURCE_DIR}/tests/plugins/test_plugin.cpp)
    target_compile_definitions(${name} PRIVATE ${definition})
    vexa_plugin_rules(${name} ${CMAKE_SOURCE_DIR}/tests/plugins/test_plugin.map)
    if(TARGET unit_tests)
      add_dependencies(unit_tests ${name})
    endif()
  endforeach()
  if(TARGET unit_tests AND TARGET vexa_win)
    add_dependencies(unit_tests vexa_win)
  endif()
endif()
