#!/usr/bin/env bash
# Starts the built program in its own Xvfb and Wine prefix, waits for its window, and saves a
# screenshot. Usage: tools/screenshot.sh [output.png] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/main-window.png}
build=${2:-$root/build}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

if [ -z "${TETHER_IN_XVFB:-}" ]; then
  export TETHER_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out" "$build"
fi

source "$root/tools/wine-env.sh" "$build"
tether_make_prefix
cd "$build"
wine "$build/TetherPro32.exe" &
# The window needs a moment to appear; give it up to 20 s, checking twice a second.
for _ in $(seq 1 40); do
  if xwininfo -root -tree 2>/dev/null | grep -q 'TetherPro32'; then
    break
  fi
  sleep 0.5
done
sleep 1
# Crop to the area the virtual desktop centres the window in.
import -window root "$out"
wineserver -k || true
echo "screenshot: $out"
