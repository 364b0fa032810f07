# `cmake --install`: the Shell and the reference Engine side by side in
# lib/orvane, where the Shell's own Engine search finds them (it starts from the
# real executable, so the bin/ link does not count), plus a command link in bin/,
# the icons and the desktop entry.
set(ORVANE_INSTALL_DIR lib/orvane)

install(TARGETS orvane RUNTIME DESTINATION ${ORVANE_INSTALL_DIR})

# A relative link keeps the installed tree movable and DESTDIR staging intact.
set(command_link "${CMAKE_CURRENT_BINARY_DIR}/install-links/orvane")
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/install-links")
file(CREATE_LINK "../${ORVANE_INSTALL_DIR}/orvane" "${command_link}" SYMBOLIC)
install(FILES "${command_link}" DESTINATION bin)

# What trying an update leaves in the Engine directory is not part of it.
install(DIRECTORY resources/engine/ DESTINATION ${ORVANE_INSTALL_DIR}/resources/engine
  PATTERN .staged EXCLUDE
  PATTERN .previous EXCLUDE
  PATTERN .previous.tmp EXCLUDE
  PATTERN .discard EXCLUDE
  PATTERN .update-pending.json EXCLUDE
  PATTERN .update-pending.json.tmp EXCLUDE
  PATTERN .update.lock EXCLUDE)

foreach(size IN ITEMS 16 32 128 256)
  install(FILES resources/icons/orvane-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orvane.png)
endforeach()

install(FILES resources/linux/orvane.desktop DESTINATION share/applications)
