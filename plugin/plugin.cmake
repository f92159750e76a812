# The window-graphics plug-in vexa_win.so, built beside driftglow from plugin/*.cpp
# and its own copies of the foundation routines it uses. Every symbol is hidden;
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

# The foundation routines the plug-in compiles in for itself.
set(VEXA_WIN_FOUNDATION
  incw/console.cpp          # console_colour_index, console_set_attr, console_reset_attr
  incw/dynamic_strings.cpp  # fatal_exit, strcpy_n, strcat_n, makestr, append_dynamic ...
  incw/files.cpp            # file_exists, full_path, shell_folder_path
  incw/number_text.cpp      # round_places, is_number_chars
  incw/radix.cpp            # hex_digit_value, hex_text_to_int64
  incw/paths.cpp            # the path pieces the file routines use
  incw/random.cpp           # mt_seed, mt_seed_from_clock, mt_random_range
  incw/sound.cpp            # WAV images for the bell player
  incw/source_line.cpp      # the plug-in's own _source_line
  incw/splitters.cpp        # split_strtok
  incw/string_edit.cpp      # ltrim_set, rtrim_set, ltrim_char, rtrim_char
  incw/string_search.cpp    # chrpos
  platform/console.cpp
  platform/cp437.cpp
  platform/entropy.cpp
  platform/files.cpp
  platform/library.cpp      # keeping the drawing libraries resident
  platform/process.cpp
  platform/screensaver.cpp  # the screensaver manager's hand-over
  platform/sound.cpp
  platform/x11_connect.cpp)
list(TRANSFORM VEXA_WIN_FOUNDATION PREPEND ${CMAKE_SOURCE_DIR}/)

file(GLOB PLUGIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/plugin/*.cpp)

# One set of objects: the library, and test programs that stand in for the host.
add_library(vexa_win_objects OBJECT ${PLUGIN_SOURCES} ${VEXA_WIN_FOUNDATION})
vexa_plugin_rules(vexa_win_objects "")
target_link_libraries(vexa_win_objects PUBLIC PkgConfig::VEXA_WIN_LIBS)

add_library(vexa_win MODULE $<TARGET_OBJECTS:vexa_win_objects>)
vexa_plugin_rules(vexa_win ${CMAKE_SOURCE_DIR}/plugin/vexa_win.map)
target_link_libraries(vexa_win PRIVATE PkgConfig::VEXA_WIN_LIBS)
add_dependencies(driftglow vexa_win)
