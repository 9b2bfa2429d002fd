#!/usr/bin/env bash
# Sets up the machine, then builds and runs the whole test suite twice: in a normal
# build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer; builds
# the programs for Windows and runs them under Wine against those of the normal
# build; then runs every fuzz target for a minute from its seeds (scripts/fuzz.sh).
# Build trees: build/, build-asan/, build-tsan/, build-mingw/ and build-fuzz/
# (reused between runs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

# The Windows programs (MinGW-w64), under Wine, case by case against build/'s.
YAREL_HOST_VAVODIDO=$PWD/build/bin/vavodido scripts/build-windows.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYAREL_WINE_TESTS=ON
ctest --test-dir build-mingw --output-on-failure -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DYAREL_SANITIZE=ON -DYAREL_BUILD_BENCHMARKS=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The compile driver hands generator runs to a worker thread: its tests (and
# yarelc, which drives it) also run under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DYAREL_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DYAREL_TSAN=ON \
  -DYAREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan --target unitcompiler_tests
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R '^(Driver|Yarelc)'

# Each fuzz target for 60 seconds from its seeds, two at a time; a finding fails.
scripts/fuzz.sh 60
