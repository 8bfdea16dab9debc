#!/usr/bin/env bash
# The program's windows at 96, 120, 144, 168 and 192 dpi (100, 125, 150, 175 and 200 %): dpi_test.exe
# in a Wine prefix of its own for each, made once per build folder, whose dots per inch are set where Wine reads them
# (the user's LogPixels, then the machine's), with a virtual desktop as much larger as the windows
# are. The shared prefix of the other tests is left as it is.
#   tests/dpi_test.sh BUILD_DIR    (ctest runs it inside tools/run-tests.sh)
# TETHER_DPIS="144" runs the one dpi only. Ends with 77, saying why, where it cannot be run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "dpi test: skipped: no X display (run it through tools/run-tests.sh)"; exit 77; }
for exe in tests/dpi_test.exe tests/desktop_keeper.exe; do
  [ -f "$build/$exe" ] || { echo "dpi test: $build/$exe is not built"; exit 1; }
done

# One dpi in its own prefix and with its own wineserver, ended with it.
run_at() {
  local dpi=$1
  # shellcheck source=tools/wine-env.sh
  source "$root/tools/wine-env.sh" "$build" "dpi-$dpi-wineprefix"
  tether_make_prefix
  if [ ! -f "$WINEPREFIX/.tether-dpi-$dpi" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
      /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
      /d "$((1024 * dpi / 96))x$((768 * dpi / 96))" /f >/dev/null 2>&1
    wineserver -w  # read again at the next start
    touch "$WINEPREFIX/.tether-dpi-$dpi"
  fi
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  # The prefix's own processes start here, with their output elsewhere (see tools/run-tests.sh).
  wine "$build/tests/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  cd "$build/tests"
  echo "dpi test: at $dpi dpi"
  TETHER_TEST_DPI=$dpi wine "$build/tests/dpi_test.exe" --gtest_color=no </dev/null
}

status=0
for dpi in ${TETHER_DPIS:-96 120 144 168 192}; do
  (run_at "$dpi") || { echo "dpi test: failed at $dpi dpi"; status=1; }
done
exit "$status"
