#!/usr/bin/env bash
# Runs the built tests: one Xvfb, one Wine prefix and one wineserver for the whole run.
# When this runs as root the tests get a network namespace of their own, so that no traffic and no
# name lookup leaves the machine.
#   tools/run-tests.sh BUILD_DIR [ctest arguments...]
#   tools/run-tests.sh BUILD_DIR --run COMMAND [arguments...]   runs COMMAND in the same surroundings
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
  # Name lookups go to the fake name server on 127.0.0.1 alone (this mount namespace only).
  # shellcheck source=tools/point-resolver.sh
  source "$root/tools/point-resolver.sh"
  if tether_point_resolver "$build/netns"; then
    export TETHER_FAKE_DNS=1
  else
    echo "tests: could not point the resolver at the fake name server: name lookup tests are skipped"
  fi
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$@"
fi

# shellcheck source=tools/wine-env.sh
source "$root/tools/wine-env.sh" "$build"
tether_make_prefix

# The fake name server, started before the wineserver so that every lookup of the run meets it.
# The names the tests look up: known ones answer 127.0.0.1, "silent" is never answered, any other
# name gets NXDOMAIN.
fake_dns_pid=""
if [ "${TETHER_FAKE_DNS:-}" = 1 ]; then
  fake_dns="$build/netns/fake_dns"
  if [ ! -x "$fake_dns" ] || [ "$root/tools/fake_dns.cpp" -nt "$fake_dns" ]; then
    c++ -std=c++17 -O2 -Wall -Wextra -o "$fake_dns" "$root/tools/fake_dns.cpp"
  fi
  rm -f "$build/netns/fake_dns.ready"
  "$fake_dns" "$build/netns/fake_dns.ready" \
    host.tether.test=127.0.0.1 www.host.tether.test=127.0.0.1 \
    nowww.tether.test=127.0.0.1 other.tether.test=127.0.0.1 \
    www.only.tether.test=127.0.0.1 \
    silent.tether.test=silent www.silent.tether.test=silent \
    "$(printf 'x%.0s' $(seq 54)).seventy-nine.tether.test=127.0.0.1" \
    "$(printf 'y%.0s' $(seq 60)).over-seventy-nine.tether.test=127.0.0.1" \
    </dev/null >"$build/netns/fake_dns.log" 2>&1 &
  fake_dns_pid=$!
  for _ in $(seq 100); do
    [ -f "$build/netns/fake_dns.ready" ] && break
    kill -0 "$fake_dns_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -f "$build/netns/fake_dns.ready" ]; then
    echo "tests: the fake name server did not start: name lookup tests are skipped"
    unset TETHER_FAKE_DNS
  fi
fi
stop_peers() {
  wineserver -k 2>/dev/null || true
  if [ -n "$fake_dns_pid" ]; then
    kill "$fake_dns_pid" 2>/dev/null || true
    wait "$fake_dns_pid" 2>/dev/null || true
  fi
}
trap stop_peers EXIT

wineserver -p
# The keeper starts the prefix's own processes (desktop, services). They must not hold ctest's
# output pipe, or ctest waits for them forever: start them with output elsewhere, and wait until
# a first program has run to its end.
wine "$build/tests/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

if [ "${1:-}" = --run ]; then
  shift
  "$@"
else
  cd "$build"
  ctest --output-on-failure "$@"
fi
