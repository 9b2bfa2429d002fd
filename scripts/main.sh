#!/usr/bin/env bash
# Sets up the machine, builds Yarel and runs the main job: the generators on the
# example grammar in examples/, showing what they report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/calc.y "$work/"
cd "$work"
echo "== vavodido -v -d calc.y"
status=0
"$OLDPWD/build/bin/vavodido" -v -d -s "$OLDPWD/build/bin/vavodido.sim" calc.y || status=$?
echo "exit status: $status"
ls -1
