# The Debian package test: builds the package of this build with cpack into a
# scratch folder, checks its dependencies, unpacks it into a scratch root with
# dpkg -x and runs the programs from there: --version of each, and vavodido on a
# grammar in a fresh folder, which finds the skeletons in the unpacked
# usr/share/yarel without any option.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DGRAMMAR=... -P deb_package_test.cmake
cmake_minimum_required(VERSION 3.20)

# Runs a command that must succeed; its standard output is left in `output`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "exit status ${result} of: ${ARGN}\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_match text regex)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "'${regex}' does not match:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

run(cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package)
file(GLOB package ${WORK_DIR}/package/*.deb)
list(LENGTH package count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${package}")
endif()

run(dpkg-deb --field ${package} Package Version Depends)
expect_match("${output}" "Package: yarel\n")
expect_match("${output}" "Depends: [^\n]*libc6")
expect_match("${output}" "Depends: [^\n]*libstdc\\+\\+6")

run(dpkg -x ${package} ${WORK_DIR}/root)
set(bin ${WORK_DIR}/root/usr/bin)
run(${bin}/vavodido --version)
expect_match("${output}" "^vavodido \\(Yarel [0-9.]+\\) 1\\.11\n$")
foreach(program zededod yarelc)
  run(${bin}/${program} --version)
  expect_match("${output}" "^${program} \\(Yarel ")
endforeach()
foreach(file share/yarel/vavodido.sim share/man/man1/vavodido.1)
  if(NOT EXISTS ${WORK_DIR}/root/usr/${file})
    message(FATAL_ERROR "not in the package: ${file}")
  endif()
endforeach()

# The unpacked programs find their skeletons in the unpacked tree, with no help
# from the environment.
file(COPY ${GRAMMAR} DESTINATION ${WORK_DIR}/run)
get_filename_component(grammar ${GRAMMAR} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=VAVODIDO_SIMPLE --unset=VAVODIDO_HAIRY --unset=TEV
                        --unset=INIT ${bin}/vavodido ${grammar}
  WORKING_DIRECTORY ${WORK_DIR}/run RESULT_VARIABLE result ERROR_VARIABLE err)
file(GLOB parser ${WORK_DIR}/run/*_tab.c)
if(NOT result EQUAL 0 OR NOT parser)
  message(FATAL_ERROR "the unpacked vavodido failed (${result}): ${err}")
endif()
