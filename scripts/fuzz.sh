#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; build tree build-fuzz/) and runs each one from its
# seeds in fuzz/corpus/<target>/ with its dictionary fuzz/dict/<target>.dict.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); TARGET names as in fuzz/CMakeLists.txt (default
# all). Two targets run at a time. Inputs that found new paths are kept in
# build-fuzz/corpus/<target>/ for the next run; a finding (crash, hang, leak or
# failed check) is written to build-fuzz/findings/<target>/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(vavodido_run unit_file settings zededod_args zededod_run)
fi
parallel=2

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DYAREL_FUZZ=ON \
  -DYAREL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYAREL_BUILD_TESTS=OFF -DYAREL_BUILD_BENCHMARKS=OFF \
  -DYAREL_BUILD_DESKTOP=OFF >/dev/null
cmake --build build-fuzz --target yarel_fuzzers

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
  local target=$1
  local corpus=build-fuzz/corpus/$target findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings" build-fuzz/logs
  # New inputs go to the first directory; the seeds in the tree stay as they are.
  build-fuzz/fuzz/"${target}"_fuzz -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict=fuzz/dict/"$target".dict -artifact_prefix="$PWD/$findings/" \
    "$corpus" fuzz/corpus/"$target" >build-fuzz/logs/"$target".log 2>&1
}

running_pids=()
running_targets=()
passed=0
failed=0
# Waits for the oldest run still going (they all take the same time).
finish_oldest() {
  local pid=${running_pids[0]} target=${running_targets[0]}
  running_pids=("${running_pids[@]:1}")
  running_targets=("${running_targets[@]:1}")
  if wait "$pid"; then
    passed=$((passed + 1))
    echo "fuzz $target: $(grep -E '^#[0-9]+[[:space:]]+DONE' build-fuzz/logs/"$target".log | tail -1 || true)"
  else
    failed=$((failed + 1))
    echo "fuzz $target: FINDING (log build-fuzz/logs/$target.log, input in build-fuzz/findings/$target/)"
    tail -n 40 build-fuzz/logs/"$target".log
    echo "Mend the fault, then add the input to fuzz/corpus/$target/ as a regression case."
  fi
}

for target in "${targets[@]}"; do
  ((${#running_pids[@]} < parallel)) || finish_oldest
  run_target "$target" &
  running_pids+=($!)
  running_targets+=("$target")
done
while ((${#running_pids[@]} > 0)); do finish_oldest; done

echo "fuzz: $passed passed, $failed failed"
((failed == 0))
