#!/usr/bin/env bash
# Installs what building, running and testing TetherPro32 need, and only what is missing:
# the mingw-w64 i686 cross compiler, Wine with its 32-bit part, Xvfb, GoogleTest's sources and the
# tools the tests' peers and screenshots use, fonts-liberation (most desktops have it; with it the
# dialogs are laid out with metrics like Windows' own, so every machine checks the same), chromium
# and poppler-utils (the report is checked in a real headless browser, printed and read back), and clang
# with its sanitizer and libFuzzer runtimes for the native build of the text rules, and clang-format
# (the sources' layout is checked with the tests). Debian packages
# only.
# Usage: tools/setup.sh [native]   (native: only what tools/fuzz.sh needs)
set -euo pipefail

native=(cmake make clang libclang-rt-14-dev googletest)
packages=(
  "${native[@]}" g++
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 fonts-wine fonts-liberation
  xvfb xauth x11-utils xdotool imagemagick
  iproute2 util-linux procps zip unzip python3
  chromium poppler-utils clang-format
)
if [ "${1:-}" = native ]; then
  packages=("${native[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: everything needed is installed"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
