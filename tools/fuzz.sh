#!/usr/bin/env bash
# The text rules built natively with clang (build-native/): their unit tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, a replay of every fuzz target's seeds and kept regressions, then
# each target fuzzed for the budget, all targets at once. An input that fails is kept under
# fuzz/regressions/<target>/, to be committed with the fix.
# Usage: tools/fuzz.sh [seconds-per-target]   (default 10, as CI runs it; 0 replays only)
#   e.g. tools/fuzz.sh 300 for a longer search. FUZZ_BUILD_DIR=... builds elsewhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
build=${FUZZ_BUILD_DIR:-$root/build-native}
case $seconds in
  '' | *[!0-9]*) echo "usage: tools/fuzz.sh [seconds-per-target]" >&2; exit 2 ;;
esac

"$root/tools/setup.sh" native
CC=clang CXX=clang++ cmake -S "$root/native" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
targets=$(cat "$build/fuzz-targets.txt")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=$build/fuzz-logs
rm -rf "$logs"
mkdir -p "$logs"
passed=0
failed=0

# Runs one labelled step with its output in a log, shown when the step fails.
step() {
  local name=$1
  shift
  if "$@" >"$logs/$name.log" 2>&1; then
    passed=$((passed + 1))
    echo "fuzz: $name: ok"
  else
    failed=$((failed + 1))
    tail -n 40 "$logs/$name.log"
    echo "fuzz: $name: FAILED (log: $logs/$name.log)"
  fi
}

# The folders a target's inputs come from: its seeds and, once it has any, its regressions.
inputs_of() {
  local target=$1
  echo "$root/fuzz/corpus/$target"
  if [ -d "$root/fuzz/regressions/$target" ]; then
    echo "$root/fuzz/regressions/$target"
  fi
}

step native_rules_test "$build/native_rules_test" --gtest_color=no
for target in $targets; do
  mkdir -p "$build/fuzz-artifacts/replay_$target"
  # shellcheck disable=SC2046
  step "replay_$target" "$build/$target" -runs=0 -artifact_prefix="$build/fuzz-artifacts/replay_$target/" \
    $(inputs_of "$target")
done

if [ "$seconds" -gt 0 ]; then
  # Every target at once: the budget is the wall time of the whole search, whatever the cores.
  declare -A started
  for target in $targets; do
    mkdir -p "$build/fuzz-corpus/$target" "$build/fuzz-artifacts/$target"
    rm -f "$build/fuzz-artifacts/$target"/*
    (
      begin=$(date +%s)
      status=0
      # The first folder takes what the search finds, so the committed seeds stay as they are.
      # shellcheck disable=SC2046
      "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$target/" \
        "$build/fuzz-corpus/$target" $(inputs_of "$target") >"$logs/$target.log" 2>&1 || status=$?
      echo "$status $(($(date +%s) - begin))" >"$logs/$target.status"
    ) &
    started[$target]=$!
  done
  for target in $targets; do
    wait "${started[$target]}" || true
    read -r status took <"$logs/$target.status"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$target.log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
      passed=$((passed + 1))
      echo "fuzz: $target: ok, ${runs:-0} executions in $took s, $(find "$build/fuzz-corpus/$target" -type f | wc -l) inputs in its corpus"
      continue
    fi
    failed=$((failed + 1))
    tail -n 40 "$logs/$target.log"
    mkdir -p "$root/fuzz/regressions/$target"
    for artifact in "$build/fuzz-artifacts/$target"/*; do
      [ -f "$artifact" ] && cp "$artifact" "$root/fuzz/regressions/$target/"
    done
    echo "fuzz: $target: FAILED after ${runs:-?} executions in $took s; the input is kept in fuzz/regressions/$target/ (log: $logs/$target.log)"
  done
fi

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
