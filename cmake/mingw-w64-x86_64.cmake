# Cross-building the command-line programs for 64-bit Windows with Debian's
# MinGW-w64 compilers (g++-mingw-w64-x86-64-posix: the POSIX thread model, which
# std::thread needs):
#
#   cmake -S . -B build-mingw -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DYAREL_HOST_VAVODIDO=$PWD/build/bin/vavodido
#
# The build runs the parser generator on the scanner's rule grammar, so it needs
# one built for this machine (YAREL_HOST_VAVODIDO). scripts/build-windows.sh does
# all of it and makes the ZIP.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(YAREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${YAREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${YAREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${YAREL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${YAREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and the thread library are linked into each program, so
# that the programs run from an unpacked folder without DLLs of their own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
