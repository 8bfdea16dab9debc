#!/usr/bin/env bash
# Builds dist/TetherPro32-<version>.zip: the program, its help file and a read-me for Windows users.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}

"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target TetherPro32

version=$(sed -n 's/^project(TetherPro32 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
i686-w64-mingw32-strip -o "$stage/TetherPro32.exe" "$build/TetherPro32.exe"
cp "$root/help/TETHER.HLP" "$stage/TETHER.HLP"
# Windows users read it with Notepad: CR LF line ends.
sed 's/$/\r/' "$root/help/README-windows.txt" > "$stage/README.TXT"

mkdir -p "$root/dist"
archive="$root/dist/TetherPro32-$version.zip"
rm -f "$archive"
(cd "$stage" && zip -q -X "$archive" TetherPro32.exe TETHER.HLP README.TXT)
echo "release: $archive"
unzip -l "$archive"
