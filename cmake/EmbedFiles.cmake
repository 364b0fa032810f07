# orvane_embed_files(<target> <function> <base-dir> <file>...)
# Compiles the files into <target>, reachable in C++ through
#   std::span<const orvane::EmbeddedFile> <function>();
# declared by the caller, each file named by its path relative to <base-dir>.
function(orvane_embed_files target function base_dir)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp")
  set(inputs "")
  foreach(file IN LISTS ARGN)
    list(APPEND inputs "${base_dir}/${file}")
  endforeach()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DOUTPUT=${output} -DFUNCTION=${function} -DBASE_DIR=${base_dir}
            "-DFILES=${ARGN}" -P "${PROJECT_SOURCE_DIR}/cmake/embed_files_script.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/embed_files_script.cmake"
    COMMENT "Embedding ${function}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
