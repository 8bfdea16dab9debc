# Sourced by the run and test scripts: a Wine prefix of a build folder, made once.
# Usage: source tools/wine-env.sh BUILD_DIR [PREFIX_NAME]
#   The tests use BUILD_DIR/wineprefix; the run and screenshot scripts name prefixes of their own, so
#   that what the tests leave in their settings is never what a person sees at a first run.
tether_build_dir=$(cd "${1:?build folder}" && pwd)
export WINEPREFIX="$tether_build_dir/${2:-wineprefix}"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Makes the prefix on first use: a virtual desktop, so that hiding and destroying windows needs no
# window manager (on a bare X server Wine otherwise waits about 2 s for each).
# The title bar's buttons are glyphs of the Marlett font; Debian's Wine ships it (fonts-wine) where
# this Wine does not look, so the prefix's own font folder gets it.
tether_add_glyph_font() {
  local marlett=/usr/share/wine/fonts/marlett.ttf fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f "$marlett" ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp "$marlett" "$fonts/marlett.ttf"
  fi
}

tether_make_prefix() {
  if [ -f "$WINEPREFIX/.tether-ready" ]; then
    tether_add_glyph_font
    return 0
  fi
  rm -rf "$WINEPREFIX"
  echo "wine: making the prefix $WINEPREFIX (once per build folder)"
  wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  wineserver -w
  tether_add_glyph_font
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
