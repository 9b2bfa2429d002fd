# The outside-project test: installs this build into a scratch prefix, then
# configures, builds and runs the small project in outside/ against the installed
# package, as a user's project would use it; then changes the project's inputs to
# see that a change regenerates and that an error fails the build with the
# generator's message.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... [-DMAKE_PROGRAM=...]
#         -DC_COMPILER=... -DCXX_COMPILER=... -DWITH_SCANNER=ON|OFF -P outside_project_test.cmake
cmake_minimum_required(VERSION 3.20)

# Runs a command and leaves its output in `output`; the test fails unless it ends
# with exit status 0 ("succeeds") or with any other ("fails").
function(run expectation)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expectation STREQUAL "succeeds" AND NOT result STREQUAL "0")
    message(FATAL_ERROR "exit status ${result} of: ${ARGN}\n${out}")
  elseif(expectation STREQUAL "fails" AND result STREQUAL "0")
    message(FATAL_ERROR "expected a failure of: ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# Runs a program of the outside project with `input` on its standard input.
function(expect_program program input expected)
  file(WRITE ${WORK_DIR}/input.txt "${input}")
  execute_process(COMMAND ${WORK_DIR}/build/${program} INPUT_FILE ${WORK_DIR}/input.txt
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result STREQUAL "0" OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} ended with ${result}, printing\n${out}${err}instead of\n${expected}")
  endif()
endfunction()

# Fails the test unless `text` holds `part`.
function(expect_in text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "'${part}' not found in:\n${text}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(source ${WORK_DIR}/source)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Install, and look at the layout.
run(succeeds ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/vavodido bin/zededod bin/yarelc share/yarel/vavodido.sim share/yarel/vavodido.hai
             share/man/man1/vavodido.1 share/man/man1/zededod.1 share/man/man1/yarelc.1)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Configure and build the project from a copy of its sources, so that they can be
# changed; the build must write nothing into them.
file(COPY ${SOURCE_DIR}/ DESTINATION ${source})
file(GLOB_RECURSE sources_before RELATIVE ${source} ${source}/*)
set(configure ${CMAKE_COMMAND} -S ${source} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DWITH_SCANNER=${WITH_SCANNER})
if(MAKE_PROGRAM)
  list(APPEND configure -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
run(succeeds ${configure})
set(build ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(succeeds ${build})

expect_program(calc "1 + 2 * 3\n(10 - 4) / 2\n" "calc: 7\ncalc: 3\n")
expect_program(pairs "(1,2) (30, 12)" "pairs: 3\npairs: 42\n")
foreach(file calc.out pairs.yarel/pairs.h)
  if(NOT EXISTS ${WORK_DIR}/build/${file})
    message(FATAL_ERROR "not written: ${file}")
  endif()
endforeach()
if(WITH_SCANNER)
  expect_program(words "one two\nthree\n" "words: 3 2\n")
  expect_program(tokens "1 2 3\n40 2\n" "tokens: 6\ntokens: 42\n")
endif()
file(GLOB_RECURSE sources_after RELATIVE ${source} ${source}/*)
if(NOT sources_before STREQUAL sources_after)
  message(FATAL_ERROR "the build wrote into the source folder: ${sources_after}")
endif()

# A change to the grammar or to the unit regenerates.
file(READ ${source}/calc.y grammar)
string(REPLACE "calc: %d" "sum: %d" changed "${grammar}")
file(WRITE ${source}/calc.y "${changed}")
file(READ ${source}/pairs.ly unit)
string(REPLACE "left + right" "left * right" changed "${unit}")
file(WRITE ${source}/pairs.ly "${changed}")
run(succeeds ${build})
expect_program(calc "1 + 2 * 3\n" "sum: 7\n")
expect_program(pairs "(6,7)" "pairs: 42\n")

# An error fails the build and shows the generator's message.
string(REPLACE "| exp '+' exp" "| exp '+' exp '" broken "${grammar}")
file(WRITE ${source}/calc.y "${broken}")
run(fails ${build})
expect_in("${output}" "calc.y\", line 20: multicharacter literal tokens NOT supported")
file(WRITE ${source}/calc.y "${grammar}")

string(REPLACE "pair:   '('" "pair:   '(' '" broken "${unit}")
file(WRITE ${source}/pairs.ly "${broken}")
run(fails ${build})
expect_in("${output}" "\"pairs.ly\", line 21: multicharacter literal tokens NOT supported")
# Mended again, the next build succeeds: a failed run left nothing that passes for
# a result.
file(WRITE ${source}/pairs.ly "${unit}")
run(succeeds ${build})
expect_program(pairs "(1,2)" "pairs: 3\n")
