#!/usr/bin/env bash
# Checks that every C++ source and header of the project follows .clang-format; ctest runs it with
# the tests. With --fix, formats them in place instead.
#   tools/check-format.sh [--fix]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The version the style was set with: another one may lay the same code out otherwise.
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format is missing (tools/setup.sh installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
found=$(mktemp)
trap 'rm -f "$found"' EXIT
if ! "$format" --dry-run --Werror "${files[@]}" 2>"$found"; then
  grep -m 20 'error:' "$found" >&2 || true
  echo "check-format: $(grep -c 'error:' "$found") places differ from .clang-format; tools/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
