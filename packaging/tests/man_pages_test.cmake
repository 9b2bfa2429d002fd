# The manual pages format without a warning (groff -man -ww, the text read as
# UTF-8 as man does), and each one's synopsis names its program.
#
#   cmake -DMAN_DIR=<packaging/man> -P man_pages_test.cmake
cmake_minimum_required(VERSION 3.20)

find_program(groff groff REQUIRED)
foreach(program vavodido zededod yarelc)
  set(page ${MAN_DIR}/${program}.1)
  execute_process(COMMAND ${groff} -k -Tutf8 -man -ww -z ${page} RESULT_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}: ${warnings}")
  endif()
  file(READ ${page} text)
  if(NOT text MATCHES "\n\\.SH SYNOPSIS\n\\.B ${program}\n")
    message(FATAL_ERROR "${page}: the synopsis does not name ${program}")
  endif()
endforeach()
