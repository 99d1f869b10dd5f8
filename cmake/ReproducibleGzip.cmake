# varnel_reproducible_gzip(FILE TARGET)
# Compresses FILE, made in the current build folder, to FILE.gz beside it as
# Debian's policy asks (gzip -9), with no name or time in the gzip header, so
# that the same input gives the same bytes whenever it is built. TARGET, built
# by default, makes it. FILE stays: gzip works on a copy in gz/.
function(varnel_reproducible_gzip file target)
  find_program(VARNEL_GZIP gzip REQUIRED)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} gz/${name}
    COMMAND ${VARNEL_GZIP} -9nf gz/${name}
    COMMAND ${CMAKE_COMMAND} -E rename gz/${name}.gz ${file}.gz
    DEPENDS ${file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()
