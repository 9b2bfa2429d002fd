#!/usr/bin/env bash
# Cross-builds the command-line programs for Windows with MinGW-w64 and packs them
# into a ZIP (build-mingw/yarel-<version>-win64.zip):
#   scripts/build-windows.sh [cmake options...]
# The build runs vavodido on this machine: $YAREL_HOST_VAVODIDO when set, else one
# built here first in build-host/ (the parser generator alone).
set -euo pipefail
cd "$(dirname "$0")/.."
host_vavodido=${YAREL_HOST_VAVODIDO:-}
if [ -z "$host_vavodido" ]; then
  cmake -S . -B build-host -G Ninja -DYAREL_WERROR=ON -DYAREL_BUILD_TESTS=OFF -DYAREL_BUILD_BENCHMARKS=OFF \
    -DYAREL_BUILD_DESKTOP=OFF >/dev/null
  cmake --build build-host --target vavodido
  host_vavodido=$PWD/build-host/bin/vavodido
fi
# The toolchain is chosen once, when the tree is made.
toolchain=()
[ -f build-mingw/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B build-mingw -G Ninja -DYAREL_WERROR=ON "${toolchain[@]}" -DYAREL_HOST_VAVODIDO="$host_vavodido" "$@" \
  >/dev/null
cmake --build build-mingw
(cd build-mingw && cpack -G ZIP >/dev/null && ls -1 "$PWD"/*.zip)
