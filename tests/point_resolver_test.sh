#!/usr/bin/env bash
# tools/point-resolver.sh on folders of its own in a mount namespace of its own: each file that is
# there is bound over, a file that is missing is left missing and does not keep the fake name
# server from being used. Skipped (77) where no mount namespace can be made.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "point_resolver_test: no mount namespace to be had (not root): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# One row: the files ETC holds beforehand; then what each reads inside the namespace after the call
# ("ours", "theirs" or "missing"), and outside it afterwards.
row() {
  local label=$1 present=$2 resolv=$3 hosts=$4
  local etc="$work/$label/etc" name
  mkdir -p "$etc"
  for name in $present; do echo "their $name" >"$etc/$name"; done
  local seen
  seen=$(unshare -m --propagation private bash -c '
    source "$1/tools/point-resolver.sh"
    tether_point_resolver "$2/netns" "$3" || { echo "refused"; exit 0; }
    for name in resolv.conf hosts; do
      if [ ! -e "$3/$name" ]; then echo -n "missing "
      elif grep -q "^their" "$3/$name"; then echo -n "theirs "
      else echo -n "ours "; fi
    done
    echo "$RES_OPTIONS"' _ "$root" "$work/$label" "$etc")
  local wanted="$resolv $hosts timeout:1 attempts:1"
  if [ "$seen" != "$wanted" ]; then
    echo "FAILED $label: read \"$seen\", wanted \"$wanted\""
    failures=$((failures + 1))
  fi
  for name in $present; do
    if [ "$(cat "$etc/$name")" != "their $name" ]; then
      echo "FAILED $label: $name changed outside the namespace"
      failures=$((failures + 1))
    fi
  done
  for name in resolv.conf hosts; do
    case " $present " in *" $name "*) ;; *)
      if [ -e "$etc/$name" ]; then
        echo "FAILED $label: $name was made"
        failures=$((failures + 1))
      fi ;;
    esac
  done
  [ "$seen" = "$wanted" ] && echo "ok   $label"
}

row both "resolv.conf hosts" ours ours
row no-hosts "resolv.conf" ours missing
row no-resolv.conf "hosts" missing ours
row neither "" missing missing

[ "$failures" -eq 0 ]
