#!/usr/bin/env bash
# Regenerates the program's icon in resources/, drawn by the program's own drawing code
# (controls/button_faces.cpp), which draws the button faces and the tray's other faces at run time.
# The generator is a host program, so it is built with the host compiler, not
# the mingw cross compiler (set HOST_CXX to override).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cxx="${HOST_CXX:-c++}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

"$cxx" -std=c++17 -O2 -Wall -Wextra -I "$repo" -o "$tmp/make_faces" "$repo/resources/gen/make_faces.cpp" \
  "$repo/controls/button_faces.cpp"

echo "make-faces: writing into $repo/resources:"
"$tmp/make_faces" "$repo/resources"
echo "make-faces: done"
