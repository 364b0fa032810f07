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
# or a template of our own. Its uninstaller, Uninstall.exe, is a program of its
# own (packaging/windows/uninstall.nsi), built first and carried as a file.
#
# Signing: given ORVANE_SIGNING_PKCS12, a PKCS#12 file (.pfx, .p12) with the
# certificate and its private key, and ORVANE_SIGNING_PASSWORD_FILE, a file
# holding its password (never the password itself, which would stay in the
# cache and show in the command lines), osslsigncode signs Orvane.exe,
# Uninstall.exe and the installer with SHA-256 as they are made.
include(${CMAKE_CURRENT_LIST_DIR}/NodeRuntime.cmake)

install(TARGETS orvane RUNTIME DESTINATION .)
orvane_install_engine(resources/engine)

find_program(ORVANE_MAKENSIS makensis)
if(NOT ORVANE_MAKENSIS)
  message(STATUS "makensis not found: no target `installer` (Debian: apt-get install nsis)")
  return()
endif()

set(ORVANE_SIGNING_PKCS12 "" CACHE FILEPATH "PKCS#12 file whose certificate signs the Windows programs")
set(ORVANE_SIGNING_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of ORVANE_SIGNING_PKCS12")
set(sign_file_commands "")
if(ORVANE_SIGNING_PKCS12)
  find_program(ORVANE_OSSLSIGNCODE osslsigncode REQUIRED)
  set(password_option "")
  if(ORVANE_SIGNING_PASSWORD_FILE)
    set(password_option -readpass ${ORVANE_SIGNING_PASSWORD_FILE})
  endif()
  # The program to sign is given as <file>, replaced below for each one.
  set(sign_file_commands
    COMMAND ${ORVANE_OSSLSIGNCODE} sign -pkcs12 ${ORVANE_SIGNING_PKCS12} ${password_option} -h sha256
            -n Orvane -in <file> -out <file>.signed
    COMMAND ${CMAKE_COMMAND} -E rename <file>.signed <file>)
endif()
# orvane_sign_commands(<variable> <file>): the commands that sign <file> in
# place, or none without a certificate.
function(orvane_sign_commands variable file)
  string(REPLACE "<file>" "${file}" commands "${sign_file_commands}")
  set(${variable} ${commands} PARENT_SCOPE)
endfunction()

set(ORVANE_INSTALLER ${CMAKE_BINARY_DIR}/packages/Orvane-${PROJECT_VERSION}-setup.exe)
set(uninstaller ${CMAKE_BINARY_DIR}/uninstaller/Uninstall.exe)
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

# The uninstaller's last step, which deletes its file once it has ended; like
# every program of the Windows build it needs no MinGW DLL beside it, as it
# runs from a copy alone in %TEMP%.
add_executable(orvane_cleanup EXCLUDE_FROM_ALL ${nsis_dir}/cleanup/cleanup.cpp)
set_target_properties(orvane_cleanup PROPERTIES OUTPUT_NAME orvane-cleanup)
target_compile_definitions(orvane_cleanup PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
target_link_options(orvane_cleanup PRIVATE -municode -mwindows)

set(icon ${CMAKE_BINARY_DIR}/src/windows_resources/orvane.ico)
set(cleanup ${CMAKE_BINARY_DIR}/uninstaller/orvane-cleanup.exe)
orvane_sign_commands(sign_cleanup ${cleanup})
orvane_sign_commands(sign_uninstaller ${uninstaller})
add_custom_command(
  OUTPUT ${uninstaller}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/uninstaller
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orvane_cleanup> ${cleanup}
  ${sign_cleanup}
  COMMAND ${ORVANE_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DICON=${icon}
          -DCLEANUP=${cleanup} -DOUTFILE=${uninstaller} ${nsis_dir}/uninstall.nsi
  ${sign_uninstaller}
  DEPENDS orvane_cleanup ${icon} ${nsis_sources} ${ORVANE_SIGNING_PKCS12} ${ORVANE_SIGNING_PASSWORD_FILE}
  COMMENT "Making Uninstall.exe"
  VERBATIM)

# Signed in the stage, after the strip: stripping would break the signature.
orvane_sign_commands(sign_shell ${stage}/Orvane.exe)
orvane_sign_commands(sign_installer ${ORVANE_INSTALLER})
add_custom_command(
  OUTPUT ${ORVANE_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
  ${sign_shell}
  COMMAND ${ORVANE_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
          -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DBUNDLED_ENGINE_VERSION=${bundled_engine_version}
          -DNODE_EXE=${ORVANE_NODE_EXE} -DNODE_VERSION=${ORVANE_NODE_VERSION} -DNODE_LICENSE=${ORVANE_NODE_LICENSE}
          -DUNINSTALLER=${uninstaller} -DICON=${icon} -DOUTFILE=${ORVANE_INSTALLER}
          ${nsis_dir}/orvane.nsi
  ${sign_installer}
  DEPENDS orvane ${uninstaller} ${ORVANE_NODE_EXE} ${ORVANE_NODE_LICENSE} ${nsis_sources} ${engine_files}
          ${ORVANE_SIGNING_PKCS12} ${ORVANE_SIGNING_PASSWORD_FILE}
  COMMENT "Making Orvane-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(installer DEPENDS ${ORVANE_INSTALLER})
