# Small tools of ./run: a screenshot of a virtual display.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEXA_SCREENSHOT_LIBS REQUIRED IMPORTED_TARGET x11 cairo)
add_executable(vexa_screenshot ${CMAKE_SOURCE_DIR}/tools/screenshot.cpp)
target_link_libraries(vexa_screenshot PRIVATE PkgConfig::VEXA_SCREENSHOT_LIBS)
