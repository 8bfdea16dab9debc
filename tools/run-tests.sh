#!/usr/bin/env bash
# Runs the built tests: one Xvfb, one Wine prefix and one wineserver for the whole run.
# When this runs as root the tests get a network namespace of their own, so that no traffic and no
# name lookup leaves the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
shift

if [ "${TETHER_INSIDE_RUN:-}" != 1 ]; then
  export TETHER_INSIDE_RUN=1
  if [ "$(id -u)" -eq 0 ] && unshare -n -m true 2>/dev/null; then
    exec unshare -n -m --propagation private "$0" "$build" "$@"
  fi
  echo "tests: not root: running without a network namespace of their own"
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$@"
fi

if [ -z "${TETHER_NAMESPACE_READY:-}" ] && [ "$(id -u)" -eq 0 ]; then
  export TETHER_NAMESPACE_READY=1
  ip link set lo up
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$@"
fi

# shellcheck source=tools/wine-env.sh
source "$root/tools/wine-env.sh" "$build"
tether_make_prefix
wineserver -p
# The keeper starts the prefix's own processes (desktop, services). They must not hold ctest's
# output pipe, or ctest waits for them forever: start them with output elsewhere, and wait until
# a first program has run to its end.
wine "$build/tests/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

cd "$build"
ctest --output-on-failure "$@"
