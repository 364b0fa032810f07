# The Debian package, orvane_<version>_amd64.deb, made by CPack's DEB generator
# from the install rules (cmake/Install.cmake) under /usr:
#   cmake --build --preset default --target deb
# The Engine runs on the system's Node.js, so the package depends on nodejs
# besides the libraries dpkg-shlibdeps finds for the Shell.

# The files that name the version must name this one.
function(orvane_expect_version file pattern)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(STRINGS "${file}" found REGEX "${pattern}" LIMIT_COUNT 1)
  string(REGEX MATCH "${pattern}" found "${found}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${file} names version '${CMAKE_MATCH_1}', not ${PROJECT_VERSION}: add an entry for it")
  endif()
endfunction()

set(debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
orvane_expect_version(${debian_dir}/changelog "^orvane \\(([^)]+)\\)")
orvane_expect_version(${PROJECT_SOURCE_DIR}/resources/linux/com.orvane.shell.metainfo.xml
  "<release version=\"([^\"]+)\"")
orvane_expect_version(${PROJECT_SOURCE_DIR}/resources/linux/orvane.1 "^\\.TH ORVANE 1 [^ ]+ \"Orvane ([^\"]+)\"")

# Debian wants the copyright and the changelog of every package in its doc directory.
orvane_gzip(${debian_dir}/changelog ${generated}/changelog.gz)
install(FILES ${debian_dir}/copyright ${generated}/changelog.gz DESTINATION share/doc/orvane)

# The mark of an Engine the package manager owns (resources/engine/apply-update.mjs
# reads it): in the package alone, so that an Engine that `cmake --install` puts
# into a prefix of the user's still updates itself.
install(FILES ${debian_dir}/package-managed DESTINATION ${ORVANE_INSTALL_DIR}/resources/engine
  RENAME .package-managed COMPONENT package_mark EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};package_mark;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvane developers <dev@orvane.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "run the Orvane Engine and show its interface
Orvane keeps the Orvane Engine, a local Node.js service on 127.0.0.1:9876,
running and shows its web interface in a window. It restarts the Engine when
asked to, installs the Engine's updates and rolls back those that fail. A tray
icon shows the window, starts, stops or restarts the service, and quits;
quitting leaves the Engine running.
.
The package holds the Shell and the reference Engine, which runs on the
system's Node.js and is updated with the package.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Engine runs on the system's Node.js (Debian 12 has 18). The interface is
# Chinese, and a minimal system has no font with its characters: any one of
# Debian's CJK fonts with Simplified Chinese will do, the one the Engine's page
# asks for first.
set(ORVANE_CJK_FONTS fonts-noto-cjk fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-ukai
  fonts-droid-fallback)
list(JOIN ORVANE_CJK_FONTS " | " cjk_font)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs (>= 18), ${cjk_font}")
# GdkPixbuf's SVG loader draws the tray icon at the sizes panels show; without
# it the icon is the 16-pixel bitmap alone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "librsvg2-common")
# Before its files go, the package ends the Engines that run from them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_dir}/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The package alone, without the rest of the build (CPack's own `package`
# target builds everything first).
add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making orvane_${PROJECT_VERSION}_amd64.deb"
  VERBATIM)
add_dependencies(deb orvane)
