#!/usr/bin/env bash
# Sets up what is missing, builds, and starts TetherPro32 under Wine: on your X display when there
# is one, otherwise in a virtual X server (Xvfb), with a screenshot of the window to look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

if [ -z "${TETHER_IN_XVFB:-}" ]; then
  "$root/tools/setup.sh"
  "$root/tools/build.sh" "$build"
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    echo "run: no X display here: starting TetherPro32 in Xvfb (a virtual screen nobody sees)"
    export TETHER_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  fi
  source "$root/tools/wine-env.sh" "$build" run-wineprefix
  tether_make_prefix
  cd "$build"
  echo "run: starting TetherPro32 on $DISPLAY (Wine prefix $WINEPREFIX, settings in its drive_c/windows/TETHER.INI)"
  exec wine "$build/TetherPro32.exe"
fi

source "$root/tools/wine-env.sh" "$build" run-wineprefix
tether_make_prefix
cd "$build"
wine "$build/TetherPro32.exe" &
program=$!
tether_wait_for_window || echo "the window did not appear within 20 s"
shot="$build/TetherPro32-screen.png"
import -window root "$shot"
echo "run: a screenshot of the window is in $shot"
echo "run: TetherPro32 keeps running in Xvfb; press Ctrl+C to end it"
trap 'wineserver -k 2>/dev/null || true' EXIT
wait "$program" || true
