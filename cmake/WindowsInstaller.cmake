# The Windows layout and its installer, Orvane-<version>-setup.exe:
#   cmake --build --preset windows --target installer
#
# `cmake --install` puts Orvane.exe at the top with the Engine in
# resources/engine, where the Shell's search finds it. The installer takes that
# tree, stripped, adds the pinned Node runtime in resources/runtime (where the
# Shell looks for node.exe beside the Engine directory) and installs it per
# user. It is a plain NSIS script (packaging/windows/orvane.nsi) rather than
# CPack's NSIS generator: that generator's template installs for the whole
# machine, and what this installer is about (per-user only, keeping a newer or
# half-updated Engine, ending the running Shell and Engine, the WebView2
# check, asking before deleting the web view's data) would all be hooks into it
# or a template of our own.
include(${CMAKE_CURRENT_LIST_DIR}/NodeRuntime.cmake)

install(TARGETS orvane RUNTIME DESTINATION .)
orvane_install_engine(resources/engine)

find_program(ORVANE_MAKENSIS makensis)
if(NOT ORVANE_MAKENSIS)
  message(STATUS "makensis not found: no target `installer` (Debian: apt-get install nsis)")
  return()
endif()

set(ORVANE_INSTALLER ${CMAKE_BINARY_DIR}/packages/Orvane-${PROJECT_VERSION}-setup.exe)
set(stage ${CMAKE_BINARY_DIR}/installer-stage)
set(nsis_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
file(GLOB nsis_sources CONFIGURE_DEPENDS ${nsis_dir}/*.nsi ${nsis_dir}/*.nsh)
file(GLOB engine_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/engine/*)
# What a tried update leaves there comes and goes; the installer takes none of it.
foreach(name IN LISTS ORVANE_ENGINE_LEFTOVERS)
  string(REPLACE "." "\\." pattern "${name}")
  list(FILTER engine_files EXCLUDE REGEX "/${pattern}$")
endforeach()

# The Engine's version, which the installer compares with an installed Engine's.
set(engine_package ${PROJECT_SOURCE_DIR}/resources/engine/package.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${engine_package})
file(READ ${engine_package} engine_package_text)
string(JSON bundled_engine_version GET "${engine_package_text}" version)

add_custom_command(
  OUTPUT ${ORVANE_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
  COMMAND ${ORVANE_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
          -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DBUNDLED_ENGINE_VERSION=${bundled_engine_version}
          -DNODE_EXE=${ORVANE_NODE_EXE} -DNODE_VERSION=${ORVANE_NODE_VERSION} -DNODE_LICENSE=${ORVANE_NODE_LICENSE}
          -DICON=${CMAKE_BINARY_DIR}/src/windows_resources/orvane.ico -DOUTFILE=${ORVANE_INSTALLER}
          ${nsis_dir}/orvane.nsi
  DEPENDS orvane ${ORVANE_NODE_EXE} ${ORVANE_NODE_LICENSE} ${nsis_sources} ${engine_files}
  COMMENT "Making Orvane-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(installer DEPENDS ${ORVANE_INSTALLER})
