# `cmake --install`, and the packages made from it: the Debian package on
# Linux (cmake/DebianPackage.cmake), the Windows installer on Windows
# (cmake/WindowsInstaller.cmake). Both lay the Shell out so that its own Engine
# search finds the Engine with no environment variable: the Shell in a
# directory that also holds resources/engine.

# What trying an update leaves in the Engine directory is not part of it.
set(ORVANE_ENGINE_LEFTOVERS
  .staged .previous .previous.tmp .discard .update-pending.json .update-pending.json.tmp .update.lock)

# Installs the reference Engine into `destination`, without those leftovers.
function(orvane_install_engine destination)
  set(excluded "")
  foreach(name IN LISTS ORVANE_ENGINE_LEFTOVERS)
    list(APPEND excluded PATTERN ${name} EXCLUDE)
  endforeach()
  install(DIRECTORY resources/engine/ DESTINATION ${destination} ${excluded})
endfunction()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
  return()
endif()

# Linux: the Shell, its Engine keeper and the Engine side by side in lib/orvane
# (the search starts from the real executable, so the bin/ link does not count), a
# command link in bin/, the icons, the desktop entry, the AppStream metadata and
# the manual page.
set(ORVANE_INSTALL_DIR lib/orvane)

install(TARGETS orvane orvane_keeper RUNTIME DESTINATION ${ORVANE_INSTALL_DIR})
orvane_install_engine(${ORVANE_INSTALL_DIR}/resources/engine)

set(generated "${CMAKE_CURRENT_BINARY_DIR}/install-files")
file(MAKE_DIRECTORY "${generated}")

# A relative link keeps the installed tree movable and DESTDIR staging intact.
set(command_link "${generated}/orvane")
file(CREATE_LINK "../${ORVANE_INSTALL_DIR}/orvane" "${command_link}" SYMBOLIC)
install(FILES "${command_link}" DESTINATION bin)

# Panels and menus look the icon up by name at the size they draw it, and scale
# the nearest one they find: every size they use, and the SVG for the rest.
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  install(FILES resources/icons/orvane-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orvane.png)
endforeach()
install(FILES resources/icons/orvane.svg DESTINATION share/icons/hicolor/scalable/apps)

# Named after the application identifier, which is also the program's class
# and application id: desktops match windows to their entry by it.
install(FILES resources/linux/com.orvane.shell.desktop DESTINATION share/applications)
install(FILES resources/linux/com.orvane.shell.metainfo.xml DESTINATION share/metainfo)

# Compressed without a name or time stamp, so that the same source gives the same file.
function(orvane_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${output}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

orvane_gzip(${PROJECT_SOURCE_DIR}/resources/linux/orvane.1 ${generated}/orvane.1.gz)
install(FILES ${generated}/orvane.1.gz DESTINATION share/man/man1)

include(${CMAKE_CURRENT_LIST_DIR}/DebianPackage.cmake)
