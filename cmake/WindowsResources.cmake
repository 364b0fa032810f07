# orvane_windows_resources(<target>)
# Compiles resources/windows/orvane.rc into <target>: an icon group made at
# build time from the PNG icons that Linux uses, version information from the
# project's version, and the manifest.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(orvane_windows_resources target)
  set(windows_dir "${PROJECT_SOURCE_DIR}/resources/windows")
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/windows_resources")
  set(images "")
  foreach(size IN ITEMS 16 32 128 256)
    list(APPEND images "${PROJECT_SOURCE_DIR}/resources/icons/orvane-${size}.png")
  endforeach()
  add_custom_command(
    OUTPUT "${generated}/orvane.ico"
    COMMAND "${Python3_EXECUTABLE}" "${windows_dir}/make-ico" "${generated}/orvane.ico" ${images}
    DEPENDS "${windows_dir}/make-ico" ${images}
    COMMENT "Making orvane.ico"
    VERBATIM)
  file(CONFIGURE OUTPUT "${generated}/orvane_version.h" CONTENT
"// Generated from the project's version; do not edit.
#define ORVANE_VERSION_FIELDS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0
#define ORVANE_VERSION_TEXT \"${PROJECT_VERSION}\"
")
  # Listing the icon as a source ties its custom command to the target.
  target_sources(${target} PRIVATE "${windows_dir}/orvane.rc" "${generated}/orvane.ico")
  set_source_files_properties("${windows_dir}/orvane.rc" PROPERTIES
    INCLUDE_DIRECTORIES "${generated};${windows_dir}"
    # The version header too: the resource compiler reports no dependencies of
    # its own, and a changed version must reach the version resource.
    OBJECT_DEPENDS "${generated}/orvane.ico;${generated}/orvane_version.h;${windows_dir}/orvane.manifest")
endfunction()
