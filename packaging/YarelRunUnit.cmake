# Compiles one unit with yarelc for yarel_unit(), in the build tree:
#   cmake -DYARELC=<yarelc> -DUNIT=<unit.ly> -DWORK_DIR=<folder> -P YarelRunUnit.cmake
#
# The unit is linked (or, where links cannot be made, copied) into WORK_DIR, so
# that the section files and the merged <base>.cpp and <base>.h are written there
# and never beside the source, while the line directives, which name the unit
# without a directory, still lead compilers and debuggers to the source. On
# success yarelc's report is shown only when it holds more than the run headings
# and result lines; on failure all of it is shown, the outputs are removed (so
# the next build tries again) and the build fails. A unit without a header (or
# without any) section still leaves both outputs, empty.
cmake_minimum_required(VERSION 3.20)

foreach(variable YARELC UNIT WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "YarelRunUnit.cmake needs -D${variable}=...")
  endif()
endforeach()

get_filename_component(unit_name ${UNIT} NAME)
get_filename_component(base ${UNIT} NAME_WLE)
set(source ${WORK_DIR}/${base}.cpp)
set(header ${WORK_DIR}/${base}.h)

file(MAKE_DIRECTORY ${WORK_DIR})
file(REMOVE ${source} ${header} ${WORK_DIR}/${unit_name})
file(CREATE_LINK ${UNIT} ${WORK_DIR}/${unit_name} SYMBOLIC COPY_ON_ERROR)

execute_process(COMMAND ${YARELC} --defaults ${WORK_DIR}/${unit_name}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report)

if(NOT result EQUAL 0)
  file(REMOVE ${source} ${header})
  message("${report}")
  message(FATAL_ERROR "yarelc failed on ${UNIT}")
endif()

string(REGEX REPLACE "(^|\n)=== [^\n]*" "" remaining "${report}")
string(REGEX REPLACE "(^|\n)\\[結果：成功\\]" "" remaining "${remaining}")
string(STRIP "${remaining}" remaining)
if(remaining)
  message("${report}")
endif()
foreach(output ${source} ${header})
  if(NOT EXISTS ${output})
    file(TOUCH ${output})
  endif()
endforeach()
