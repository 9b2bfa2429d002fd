# The desktop integration files: the menu entry passes desktop-file-validate (when
# it is installed), and the file type of unit files, compiled into a scratch MIME
# database, maps *.ly to text/x-yarel-unit and recognises a unit by its markers.
#
#   cmake -DSOURCE_DIR=<packaging> -DWORK_DIR=... -P desktop_integration_test.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/mime/packages)

find_program(validate desktop-file-validate)
if(validate)
  execute_process(COMMAND ${validate} ${SOURCE_DIR}/yarel.desktop RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "yarel.desktop: ${out}")
  endif()
else()
  message(STATUS "desktop-file-validate not found: the menu entry is not validated")
endif()
file(READ ${SOURCE_DIR}/yarel.desktop entry)
foreach(line "Exec=yarel %F" "Icon=yarel" "MimeType=text/x-yarel-unit;")
  string(FIND "${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "yarel.desktop lacks the line ${line}")
  endif()
endforeach()

find_program(update update-mime-database REQUIRED)
configure_file(${SOURCE_DIR}/yarel-mime.xml ${WORK_DIR}/mime/packages/yarel.xml COPYONLY)
# The scratch database is put on the search path, or the tool says it is not.
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR} ${update} ${WORK_DIR}/mime
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "update-mime-database: ${out}")
endif()
file(READ ${WORK_DIR}/mime/globs2 globs)
if(NOT globs MATCHES "\n[0-9]+:text/x-yarel-unit:\\*\\.ly\n")
  message(FATAL_ERROR "no glob *.ly in:\n${globs}")
endif()
file(READ ${WORK_DIR}/mime/magic magic HEX)
string(HEX "@BEGIN_" marker)
string(FIND "${magic}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the unit markers are not in the MIME magic")
endif()
