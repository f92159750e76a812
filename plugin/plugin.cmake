# The window-graphics plug-in vexa_win.so, built beside driftglow from plugin/*.cpp
# and its own hidden copies of the foundation routines it uses. Every symbol is hidden;
# the version script lets out exactly the protocol's exports, and the host exports
# nothing, so neither side ever binds to the other's copy of a routine.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEXA_WIN_LIBS REQUIRED IMPORTED_TARGET x11 xcb cairo fontconfig)

# Compile and link rules shared by every plug-in library (the test plug-ins too).
function(vexa_plugin_rules target version_script)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  # g++ may mark inline statics unique, which keeps a library loaded after dlclose;
  # clang never does and has no such switch.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "MODULE_LIBRARY" OR kind STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES
      PREFIX ""
      SUFFIX ".so"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
      LINK_DEPENDS ${version_script})
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${version_script} -Wl,--no-undefined -Wl,-Bsymbolic)
  endif()
endfunction()

# The foundation and platform routines the plug-in compiles in for itself: one
# position-independent archive, every symbol hidden, from which the linker takes
# only the objects the plug-in uses.
file(GLOB VEXA_WIN_FOUNDATION CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/incw/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/*.cpp)
add_library(vexa_win_foundation STATIC ${VEXA_WIN_FOUNDATION})
vexa_plugin_rules(vexa_win_foundation "")
target_link_libraries(vexa_win_foundation PUBLIC PkgConfig::VEXA_WIN_LIBS dl pthread)

file(GLOB PLUGIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/plugin/*.cpp)

# One set of objects: the library, and test programs that stand in for the host.
add_library(vexa_win_objects OBJECT ${PLUGIN_SOURCES})
vexa_plugin_rules(vexa_win_objects "")
target_link_libraries(vexa_win_objects PUBLIC vexa_win_foundation)

add_library(vexa_win MODULE $<TARGET_OBJECTS:vexa_win_objects>)
vexa_plugin_rules(vexa_win ${CMAKE_SOURCE_DIR}/plugin/vexa_win.map)
target_link_libraries(vexa_win PRIVATE vexa_win_foundation)
add_dependencies(driftglow vexa_win)
