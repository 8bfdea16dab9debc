#!/usr/bin/env bash
# The program's windows at 96, 120, 144, 168 and 192 dpi (100 to 200 %) on the screens of its rows:
# dpi_test.exe in a Wine prefix of its own for each dpi, made once per build folder, whose dots per
# inch are set where Wine reads them (the user's LogPixels, then the machine's), with Wine's virtual
# desktop (the screen the program sees) the row's size. The small screens are where the windows
# must be made smaller or the main window moved; the large ones, where every window has room at its
# own size. The shared prefix of the other tests is left as it is.
#   tests/dpi_test.sh BUILD_DIR    (ctest runs it inside tools/run-tests.sh)
# TETHER_DPIS="144" runs the rows of the one dpi only. Ends with 77, saying why, where it cannot be run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "dpi test: skipped: no X display (run it through tools/run-tests.sh)"; exit 77; }
for exe in tests/dpi_test.exe tests/desktop_keeper.exe; do
  [ -f "$build/$exe" ] || { echo "dpi test: $build/$exe is not built"; exit 1; }
done

# A row: the dpi and the screen, WIDTHxHEIGHT.
rows=(
  "96 1024x768"
  "120 1280x960"
  "144 1024x768"
  "144 1536x1152"
  "168 1792x1344"
  "192 1024x768"
  "192 1920x1080"
  "192 2048x1536"
)

# One row in its dpi's prefix and with its own wineserver, ended with it.
run_at() {
  local dpi=$1 screen=$2
  # shellcheck source=tools/wine-env.sh
  source "$root/tools/wine-env.sh" "$build" "dpi-$dpi-wineprefix"
  tether_make_prefix
  if [ ! -f "$WINEPREFIX/.tether-dpi-$dpi" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
      /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w  # read again at the next start
    touch "$WINEPREFIX/.tether-dpi-$dpi"
  fi
  if [ "$(cat "$WINEPREFIX/.tether-screen" 2>/dev/null)" != "$screen" ]; then
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$screen" /f >/dev/null 2>&1
    wineserver -w
    echo "$screen" > "$WINEPREFIX/.tether-screen"
  fi
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  # The prefix's own processes start here, with their output elsewhere (see tools/run-tests.sh).
  wine "$build/tests/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  cd "$build/tests"
  echo "dpi test: at $dpi dpi on a screen of $screen"
  TETHER_TEST_DPI=$dpi TETHER_TEST_SCREEN=$screen wine "$build/tests/dpi_test.exe" --gtest_color=no </dev/null
}

status=0
for row in "${rows[@]}"; do
  read -r dpi screen <<<"$row"
  case " ${TETHER_DPIS:-$dpi} " in *" $dpi "*) ;; *) continue ;; esac
  (run_at "$dpi" "$screen") || { echo "dpi test: failed at $dpi dpi on a screen of $screen"; status=1; }
done
exit "$status"
