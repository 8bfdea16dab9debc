#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test under Wine in Xvfb.
# Usage: tools/test.sh [ctest arguments...]   (BUILD_DIR=... to use another build folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/tools/setup.sh"
"$root/tools/build.sh" "$build"
exec "$root/tools/run-tests.sh" "$build" "$@"
