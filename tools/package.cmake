# "cpack -G DEB" in a build folder makes a Debian package of what "cmake --install"
# puts in place, under /usr: the screensaver in /usr/libexec/xscreensaver, where
# the manager finds it, the commands in /usr/bin, the man pages and the manager's
# description file. Its dependencies are read from the programs and the plug-in
# (dpkg-shlibdeps, from dpkg-dev). tools/package.sh builds it optimised by profile.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME driftglow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "driftglow developers <driftglow@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screensaver of drifting coloured rectangles, drawn by a Vexa script")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 Five coloured rectangles slide across the screen, bounce at its edges and
 cycle their colours. The animation is a script in Vexa, a dialect of the Tcl
 command language, carried inside the program with the whole interpreter.
 .
 The package holds the screensaver for xscreensaver, with its entry for the
 settings dialog, and vexa_script, which runs Vexa scripts and the
 interactive Vexa shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
include(CPack)
