#!/usr/bin/env bash
# Sets up what is missing, builds the program, its tests and the release zip, and runs every test
# under Wine in Xvfb; then the text rules' native tests under the sanitizers and a short fuzzing of
# each rule family (tools/fuzz.sh).
# Usage: tools/test.sh [ctest arguments...]   (BUILD_DIR=... to use another build folder;
#   FUZZ_SECONDS=... for another fuzzing budget per target, 0 to replay the fuzz inputs only)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/tools/setup.sh"
"$root/tools/build.sh" "$build"
# The release zip is what Windows users get: it must build (size-optimised, its own warnings) too.
"$root/tools/make-release.sh" >/dev/null

# Both parts run whatever the other gives; the last line counts the tests of both.
wine_log=$(mktemp)
native_log=$(mktemp)
trap 'rm -f "$wine_log" "$native_log"' EXIT
wine_status=0
"$root/tools/run-tests.sh" "$build" "$@" 2>&1 | tee "$wine_log" || wine_status=$?
native_status=0
"$root/tools/fuzz.sh" "${FUZZ_SECONDS:-10}" 2>&1 | tee "$native_log" || native_status=$?

# ctest: "100% tests passed, 0 tests failed out of 9"; fuzz.sh: "fuzz: 13 passed, 0 failed".
read -r wine_failed wine_total < <(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$wine_log" | tail -n 1) || true
read -r native_passed native_failed < <(sed -n 's/^fuzz: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$native_log" | tail -n 1) || true
# A part that ended before counting counts as one failure.
if [ -z "${wine_total:-}" ]; then wine_failed=1 wine_total=1; fi
if [ -z "${native_passed:-}" ]; then native_passed=0 native_failed=1; fi
if [ "$wine_status" -ne 0 ] && [ "$wine_failed" -eq 0 ]; then wine_failed=1 wine_total=$((wine_total + 1)); fi
if [ "$native_status" -ne 0 ] && [ "$native_failed" -eq 0 ]; then native_failed=1; fi

echo "test: Wine $((wine_total - wine_failed)) passed, $wine_failed failed; native $native_passed passed, $native_failed failed"
echo "test: $((wine_total - wine_failed + native_passed)) passed, $((wine_failed + native_failed)) failed"
[ "$wine_status" -eq 0 ] && [ "$native_status" -eq 0 ] && [ "$wine_failed" -eq 0 ] && [ "$native_failed" -eq 0 ]
