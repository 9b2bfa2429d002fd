# Build-time generation with Yarel's generators:
#
#   yarel_parser(<name> <grammar.y> [HEADER] [REPORT] [OPTIONS <option>...])
#   yarel_scanner(<name> <spec.l> [OPTIONS <option>...])
#   yarel_unit(<name> <unit.ly>)
#
# Each declares a custom command that writes its outputs into the current build
# directory and runs again when the input, a skeleton or the generator changes;
# an error fails the build and shows the generator's messages. Afterwards
#   YAREL_<name>_OUTPUTS      the generated files to add to a library or executable
#   YAREL_<name>_INCLUDE_DIR  the directory that holds them (for the headers)
# are set in the caller's scope.
#
# yarel_parser writes <name>.c (and <name>.h with HEADER, the state report
# <name>.out with REPORT); yarel_scanner writes <name>.c; yarel_unit writes
# <base>.cpp and <base>.h, <base> being the unit's name without its extension, in
# a folder <name>.yarel of their own. The .c files compile as C or as C++; a
# project without C compiles them as C++. OPTIONS are further generator options
# (vavodido: -l -t -y, -x to have each conflict explained in the build output
# ...; zededod: -Cf -i -8 ...); the skeletons are the ones
# shipped with the generators unless OPTIONS name others (-s/-h, -S) by full path.
#
# Expects the executable targets Yarel::vavodido, Yarel::zededod, Yarel::yarelc
# and YAREL_DATA_DIR, the directory of the shipped skeletons.

include_guard(GLOBAL)

set(_YAREL_FUNCTIONS_DIR ${CMAKE_CURRENT_LIST_DIR})

# The generator program as a command and as a dependency: the real target inside
# Yarel's own tree (so that it is built first), the imported file elsewhere.
function(_yarel_program out target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "Yarel: the program target ${target} is not defined")
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(${out} ${aliased} PARENT_SCOPE)
  else()
    set(${out} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()

# A shipped data file to depend on, when it exists (or will, once Yarel's own
# tree is built); empty otherwise.
function(_yarel_data_file out name)
  get_property(in_tree GLOBAL PROPERTY YAREL_DATA_FILE_NAMES)
  if(EXISTS ${YAREL_DATA_DIR}/${name} OR name IN_LIST in_tree)
    set(${out} ${YAREL_DATA_DIR}/${name} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# A generated .c file is compiled as C++ where the project has no C.
function(_yarel_mark_language source)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "C" IN_LIST languages)
    set_source_files_properties(${source} PROPERTIES LANGUAGE CXX)
  endif()
endfunction()

function(yarel_parser name grammar)
  cmake_parse_arguments(PARSE_ARGV 2 arg "HEADER;REPORT" "" "OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "yarel_parser(${name}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(input ${grammar} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  _yarel_program(program Yarel::vavodido)

  set(options ${arg_OPTIONS})
  set(outputs ${dir}/${name}.c)
  set(sources ${dir}/${name}.c)
  set(depends ${input} ${program})
  if(arg_HEADER)
    list(APPEND options -d)
    list(APPEND outputs ${dir}/${name}.h)
    list(APPEND sources ${dir}/${name}.h)
  endif()
  if(arg_REPORT)
    list(APPEND options -v)
    list(APPEND outputs ${dir}/${name}.out)
  endif()
  foreach(pair "-s;vavodido.sim" "-h;vavodido.hai")
    list(GET pair 0 flag)
    list(GET pair 1 skeleton)
    list(FIND options ${flag} at)
    if(at EQUAL -1)
      list(APPEND options ${flag} ${YAREL_DATA_DIR}/${skeleton})
      list(APPEND depends ${YAREL_DATA_DIR}/${skeleton})
    else()
      math(EXPR at "${at} + 1")
      list(GET options ${at} path)
      if(IS_ABSOLUTE "${path}")
        list(APPEND depends ${path})
      endif()
    endif()
  endforeach()

  add_custom_command(OUTPUT ${outputs}
    COMMAND ${program} ${options} -o ${name}.c ${input}
    DEPENDS ${depends}
    WORKING_DIRECTORY ${dir}
    COMMENT "VavOdido: generating ${name}.c from ${grammar}"
    VERBATIM)
  _yarel_mark_language(${dir}/${name}.c)
  set(YAREL_${name}_OUTPUTS ${sources} PARENT_SCOPE)
  set(YAREL_${name}_INCLUDE_DIR ${dir} PARENT_SCOPE)
endfunction()

function(yarel_scanner name spec)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "yarel_scanner(${name}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(input ${spec} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  _yarel_program(program Yarel::zededod)

  set(options ${arg_OPTIONS})
  set(depends ${input} ${program})
  list(FILTER options INCLUDE REGEX "^-S")
  if(options)
    string(SUBSTRING "${options}" 2 -1 path)
    if(IS_ABSOLUTE "${path}")
      list(APPEND depends ${path})
    endif()
    set(options ${arg_OPTIONS})
  else()
    set(options ${arg_OPTIONS} -S${YAREL_DATA_DIR}/zededod.ske)
    list(APPEND depends ${YAREL_DATA_DIR}/zededod.ske)
  endif()

  add_custom_command(OUTPUT ${dir}/${name}.c
    COMMAND ${program} ${options} -o${name}.c ${input}
    DEPENDS ${depends}
    WORKING_DIRECTORY ${dir}
    COMMENT "ZedEdod: generating ${name}.c from ${spec}"
    VERBATIM)
  _yarel_mark_language(${dir}/${name}.c)
  set(YAREL_${name}_OUTPUTS ${dir}/${name}.c PARENT_SCOPE)
  set(YAREL_${name}_INCLUDE_DIR ${dir} PARENT_SCOPE)
endfunction()

function(yarel_unit name unit)
  if(ARGN)
    message(FATAL_ERROR "yarel_unit(${name}): unknown arguments: ${ARGN}")
  endif()
  get_filename_component(input ${unit} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(base ${input} NAME_WLE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.yarel)
  _yarel_program(program Yarel::yarelc)

  # The unit compiler runs with its default settings, so the shipped skeletons are
  # the ones it uses.
  set(depends ${input} ${program} ${_YAREL_FUNCTIONS_DIR}/YarelRunUnit.cmake)
  foreach(skeleton vavodido.sim vavodido.hai zededod.ske)
    _yarel_data_file(file ${skeleton})
    list(APPEND depends ${file})
  endforeach()

  if(TARGET ${program})
    set(yarelc $<TARGET_FILE:${program}>)
  else()
    set(yarelc ${program})
  endif()
  add_custom_command(OUTPUT ${dir}/${base}.cpp ${dir}/${base}.h
    COMMAND ${CMAKE_COMMAND} -DYARELC=${yarelc} -DUNIT=${input} -DWORK_DIR=${dir}
            -P ${_YAREL_FUNCTIONS_DIR}/YarelRunUnit.cmake
    DEPENDS ${depends}
    COMMENT "Yarel: compiling unit ${unit} into ${base}.cpp and ${base}.h"
    VERBATIM)
  set(YAREL_${name}_OUTPUTS ${dir}/${base}.cpp PARENT_SCOPE)
  set(YAREL_${name}_INCLUDE_DIR ${dir} PARENT_SCOPE)
endfunction()
