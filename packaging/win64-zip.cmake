# Run by CPack's External generator for the Windows build (see
# CMakeLists.txt beside this file): writes the staged files as the portable
# zip, reproducibly, and hands it back to CPack, which copies it to the
# package folder.
set(zip ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
file(REMOVE ${zip})
execute_process(
  COMMAND ${CPACK_VARNEL_PYTHON} ${CPACK_VARNEL_ZIP_WRITER} ${CPACK_TEMPORARY_DIRECTORY} ${zip}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "writing ${zip} failed")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${zip})
