#!/usr/bin/env bash
# Walks the program's promises at random for a long time (a night's run): new seeds for the seconds
# given (an hour by default), in the surroundings of the tests. A failure prints its seed, its steps
# and the shortest failing walk found; keep that seed among the kept ones in tests/random_walk_test.cpp.
#   tools/walk.sh [seconds]            new seeds for that long
#   TETHER_WALK_SEED=n tools/walk.sh   replays seed n (TETHER_WALK_STEPS=k for a walk of k steps)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/setup.sh"
"$root/tools/build.sh" "$build"
export TETHER_WALK_SECONDS=${1:-3600}
export TZ=Europe/Berlin  # as the suite runs it: a zone with summer time
filter='RandomWalk.NewSeeds*'
if [ -n "${TETHER_WALK_SEED:-}" ]; then
  filter='RandomWalk.TheKeptSeeds*'
fi
exec "$root/tools/run-tests.sh" "$build" --run wine "$build/tests/random_walk_test.exe" --gtest_filter="$filter"
