#!/usr/bin/env bash
# Sets up the machine, builds Yarel and runs the main job: the parser generator on
# the example grammar in examples/, then the parser it wrote, compiled and fed a
# few lines of input.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
bin=$PWD/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/calc.y "$work/"
cd "$work"

echo "== vavodido -v -d -o calc.c calc.y"
"$bin/vavodido" -v -d -o calc.c calc.y
echo "exit status 0; files: $(ls | tr '\n' ' ')"
echo
echo "== cc calc.c && ./calc"
cc -O2 -Wall -Wextra -o calc calc.c
printf '1 + 2 * 3\n-(4 - 10) / 2\n2 3\n2 * (3 + 4) * 6\n' | tee input.txt | ./calc 2>&1 | paste input.txt - | sed 's/\t/   =>   /'
