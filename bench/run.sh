#!/usr/bin/env bash
# Sets up what is missing, builds, and measures TetherPro32 beside its floors, in the surroundings
# the tests run in (Xvfb, the build folder's Wine prefix, a network namespace with the fake name
# server). Prints a table: figure, TetherPro32, floor, ratio.
# Usage: bench/run.sh [SECONDS]   (the side-by-side run, 120 by default; BUILD_DIR=... for another
# build folder of the bench's own programs, RELEASE_DIR=... for the release build's, build-release by
# default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-120}

release=${RELEASE_DIR:-$root/build-release}

"$root/tools/setup.sh"
"$root/tools/build.sh" "$build"
# The program as tools/make-release.sh builds it (the same configuration, in the same folder), and
# the floors and timing builds built the same way: the side-by-side rows run these, as shipped.
cmake -S "$root" -B "$release" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF >/dev/null
cmake --build "$release" -j "$(nproc)" --target TetherPro32 bare_dialog template_dialog tether_startup_marks \
  bare_dialog_marks
exec "$root/tools/run-tests.sh" "$build" --run "$root/bench/measure.sh" "$build" "$seconds" "$release"
