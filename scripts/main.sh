#!/usr/bin/env bash
# Sets up the machine, builds Yarel and runs the main job: the headless unit
# compiler on the example unit in examples/ (scanner, grammar and program in one
# file), then the program it produced, compiled and fed a few lines of input.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
bin=$PWD/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/calc.ly "$work/"
cd "$work"

echo "== yarelc --defaults calc.ly"
"$bin/yarelc" --defaults calc.ly
echo "files: $(ls | tr '\n' ' ')"
echo
echo "== c++ calc.cpp && ./calc"
c++ -std=c++17 -O2 -Wall -Wextra -o calc calc.cpp
printf '1 + 2 * 3\nx = 4\n(x - 10) / 2\n2 3\n-x * x\n' >input.txt
echo "-- input"
cat input.txt
echo "-- output (an assignment prints nothing; \"2 3\" is a syntax error)"
./calc <input.txt 2>&1
echo
echo "== velmo, the sample interpreter the build made from sample/Velmo.ly"
printf '1+2*3\n(1+2)*3\n7/2\n2147483647+1\n1 2\n' >velmo.txt
echo "-- input"
cat velmo.txt
echo "-- output (\"1 2\" is a syntax error and ends it)"
"$bin/velmo" <velmo.txt 2>&1
