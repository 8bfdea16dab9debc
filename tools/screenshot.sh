#!/usr/bin/env bash
# Starts the built program in its own Xvfb and Wine prefix, waits for its window, and saves a
# screenshot. Given a system-menu command and the caption of the dialog it opens, opens that dialog
# and saves the dialog alone; the command "help" presses Help and saves the main window with the
# help viewer beside it; the command "main" saves the main window alone; the command "history" saves
# the probe history window over a sample session;
# the command "balloon" saves the whole screen once the link has gone down (the tray's balloon).
# SCREEN=WIDTHxHEIGHTxDEPTH for another screen than 1024x768x24;
# DPI=144 (or 120, 192...) shows the program at that many dots per inch, in a prefix of its own.
# Usage: tools/screenshot.sh [output.png] [build folder] [command caption]
#   e.g. tools/screenshot.sh docs/procfg.png build 400 "TetherPro Special Configuration"
#        SCREEN=1680x1050x24 tools/screenshot.sh docs/help-viewer.png build help "TetherPro32 Help"
#        DPI=144 SCREEN=1536x1152x24 tools/screenshot.sh build/main-144.png build
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/main-window.png}
build=$(cd "${2:-$root/build}" && pwd)
command=${3:-}
caption=${4:-}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

if [ -z "${TETHER_IN_XVFB:-}" ]; then
  export TETHER_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${SCREEN:-1024x768x24}" "$0" "$out" "$build" "$command" "$caption"
fi

dpi=${DPI:-96}
if [ "$dpi" = 96 ]; then
  source "$root/tools/wine-env.sh" "$build" screenshot-wineprefix
else
  source "$root/tools/wine-env.sh" "$build" "screenshot-$dpi-wineprefix"
fi
tether_make_prefix
if [ "$dpi" != 96 ]; then
  # Where Wine reads the dots per inch: the user's setting, then the machine's.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
fi
# The virtual desktop fills the screen, whatever size the last screenshot asked for.
screen=${SCREEN:-1024x768x24}
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${screen%x*}" /f >/dev/null 2>&1
cd "$build"
if [ "$command" = balloon ]; then
  # The link down: probing 127.0.0.1, where nothing listens, from the start, hidden in the tray;
  # Go probes at once, and the first refused probe makes the outage.
  ini="$WINEPREFIX/drive_c/windows/TETHER.INI"
  # The first hiding's balloon was given before: this one is the link's.
  printf '[Special]\r\nOutageAfter=1\r\nStopErrorCount=100\r\nTrayHintGiven=1\r\n[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=0\r\nAutostart=1\r\nService=Knock\r\n' > "$ini"
elif [ -z "$command" ]; then
  # The main window as a first start shows it: no settings file.
  rm -f "$WINEPREFIX/drive_c/windows/TETHER.INI"
fi
wine "$build/TetherPro32.exe" </dev/null >/dev/null 2>&1 &
tether_wait_for_window || echo "the window did not appear within 20 s"
if [ "$command" = balloon ]; then
  sleep 8  # Go probes at once: the first refused probe makes the outage
  import -window root "$out"
elif [ "$command" = history ]; then
  # The probe history window over a sample session (its own program: an hour of probes cannot be
  # waited for), cropped alone.
  rm -f "$build/history-area.txt"
  wine "$build/tests/history_sample.exe" 'Z:'"$build/history-area.txt" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 40); do [ -s "$build/history-area.txt" ] && break; sleep 0.5; done
  area=$(tr -d '\r' < "$build/history-area.txt")
  import -window root -crop "$area" +repage "$out"
elif [ -n "$command" ]; then
  # The dialog's rectangle on the virtual desktop, which fills the screen from its corner.
  area=$(wine "$build/tests/open_dialog.exe" "$command" "$caption" </dev/null | tr -d '\r')
  import -window root -crop "$area" +repage "$out"
else
  import -window root "$out"
fi
wineserver -k || true
echo "screenshot: $out"
