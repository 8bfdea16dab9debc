# Sourced by the run and test scripts: the Wine prefix of a build folder, made once.
# Usage: source tools/wine-env.sh BUILD_DIR
tether_build_dir=$(cd "${1:?build folder}" && pwd)
export WINEPREFIX="$tether_build_dir/wineprefix"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Makes the prefix on first use: a virtual desktop, so that hiding and destroying windows needs no
# window manager (on a bare X server Wine otherwise waits about 2 s for each).
tether_make_prefix() {
  if [ -f "$WINEPREFIX/.tether-ready" ]; then
    return 0
  fi
  rm -rf "$WINEPREFIX"
  echo "wine: making the prefix $WINEPREFIX (once per build folder)"
  wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tether-ready"
}

# Waits (up to 20 s) until a window whose title begins with TetherPro32 is on the X server.
tether_wait_for_window() {
  for _ in $(seq 1 40); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"TetherPro32'; then
      sleep 1  # let it finish painting
      return 0
    fi
    sleep 0.5
  done
  return 1
}
