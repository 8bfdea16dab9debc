#!/usr/bin/env bash
# Where the link broke, on a path of our own: network namespaces for the Wine side, two routers and
# the probed host, addressed from the benchmarking range 198.18.0.0/15 alone, made here and removed
# at the end. The built program probes the host; the link after the first router is cut mid-run,
# and the outage must name 198.18.1.1, hop 1, as the last hop that answered (the error log, the
# probe log's hop rows); the link restored, the link comes back, and the report (/report, with the
# copy running and without) shows both in a real browser. Then the same as an ordinary
# account, which under Wine may not send ICMP echo here: the trace cannot be made, which is said
# once, and the outage is told as ever.
#   tests/route_trace_test.sh BUILD_DIR    (as root; ctest runs it inside tools/run-tests.sh)
# Ends with 77, saying why, where it cannot be run: ctest then counts it as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
account=nobody

skip() {
  echo "route trace test: skipped: $*"
  exit 77
}
say() { echo "route trace test: $*"; }

build=$(cd "${1:?build folder}" && pwd)
[ "$(id -u)" -eq 0 ] || skip "not root, so no network namespaces can be made"
command -v ip >/dev/null || skip "ip (iproute2) is missing"
command -v python3 >/dev/null || skip "python3 (the host's listeners) is missing"
command -v setpriv >/dev/null || skip "setpriv (util-linux) is missing"
[ -n "${DISPLAY:-}" ] || skip "no X display (run it through tools/run-tests.sh)"
for exe in TetherPro32.exe tests/desktop_keeper.exe; do
  [ -f "$build/$exe" ] || { say "$build/$exe is not built"; exit 1; }
done

tag="tt$$"
wine_ns="$tag-wine" r1_ns="$tag-r1" r2_ns="$tag-r2" host_ns="$tag-host"
base="$build/route-trace"
peers_pid=""
cleanup() {
  for ns in "$wine_ns"; do
    if [ -e "/run/netns/$ns" ]; then
      ip netns exec "$ns" env WINEPREFIX="$base/root/wineprefix" wineserver -k 2>/dev/null || true
      [ -d "$base/account/wineprefix" ] &&
        ip netns exec "$ns" setpriv --reuid="$(id -u $account)" --regid="$(id -g $account)" --init-groups \
          env HOME="$base/account/home" WINEPREFIX="$base/account/wineprefix" wineserver -k 2>/dev/null || true
    fi
  done
  if [ -n "$peers_pid" ]; then
    kill "$peers_pid" 2>/dev/null || true
    wait "$peers_pid" 2>/dev/null || true
  fi
  for ns in "$wine_ns" "$r1_ns" "$r2_ns" "$host_ns"; do
    ip netns del "$ns" 2>/dev/null || true
  done
}
trap cleanup EXIT

# The path: wine (198.18.1.2) - r1 (198.18.1.1 | 198.18.2.1) - r2 (198.18.2.2 | 198.18.3.1) - host
# (198.18.3.2).
for ns in "$wine_ns" "$r1_ns" "$r2_ns" "$host_ns"; do
  ip netns add "$ns" || skip "no network namespace can be made here"
  ip -n "$ns" link set lo up
done
ip link add w0 netns "$wine_ns" type veth peer name r1a netns "$r1_ns"
ip link add r1b netns "$r1_ns" type veth peer name r2a netns "$r2_ns"
ip link add r2b netns "$r2_ns" type veth peer name h0 netns "$host_ns"
address() { ip -n "$1" address add "$3" dev "$2" && ip -n "$1" link set "$2" up; }
address "$wine_ns" w0 198.18.1.2/24
address "$r1_ns" r1a 198.18.1.1/24
address "$r1_ns" r1b 198.18.2.1/24
address "$r2_ns" r2a 198.18.2.2/24
address "$r2_ns" r2b 198.18.3.1/24
address "$host_ns" h0 198.18.3.2/24
ip -n "$wine_ns" route add default via 198.18.1.1
ip -n "$r1_ns" route add 198.18.3.0/24 via 198.18.2.2
ip -n "$r2_ns" route add default via 198.18.2.1
ip -n "$host_ns" route add default via 198.18.3.1
for ns in "$r1_ns" "$r2_ns"; do
  ip netns exec "$ns" sysctl -q -w net.ipv4.ip_forward=1
done
restore_route() { ip -n "$r1_ns" route replace 198.18.3.0/24 via 198.18.2.2; }

# The host answers the probe's ports (Knock's 23, WWW's 80): accepts and closes.
mkdir -p "$base"
ready="$base/peers.ready"
rm -f "$ready"
ip netns exec "$host_ns" python3 - "$ready" <<'EOF' &
import selectors, socket, sys
chooser = selectors.DefaultSelector()
for port in (23, 80):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("198.18.3.2", port))
    server.listen(16)
    chooser.register(server, selectors.EVENT_READ)
open(sys.argv[1], "w").close()
while True:
    for key, _ in chooser.select():
        connection, _ = key.fileobj.accept()
        connection.close()
EOF
peers_pid=$!
for _ in $(seq 100); do
  [ -f "$ready" ] && break
  sleep 0.05
done
[ -f "$ready" ] || { say "the host's listeners did not start"; exit 1; }

# Waits up to $2 seconds for the regular expression $3 in the file $1 (the newest of a glob).
wait_for() {
  local pattern=$1 seconds=$2 text=$3 file
  for _ in $(seq $((seconds * 4))); do
    # shellcheck disable=SC2086
    file=$(ls -t $pattern 2>/dev/null | head -1 || true)
    if [ -n "$file" ] && grep -aqE "$text" "$file"; then
      return 0
    fi
    sleep 0.25
  done
  say "waited ${seconds} s for \"$text\" in $pattern"
  return 1
}

# One run of the program on the Wine side, as the account given (root or $account), in the prefix
# at $1: Go at the start, a probe about every 20 s, an outage at the first failed probe.
run_as() {
  local who=$1 home=$2
  shift 2
  if [ "$who" = root ]; then
    ip netns exec "$wine_ns" env HOME="$home" "$@"
  else
    ip netns exec "$wine_ns" setpriv --reuid="$(id -u $account)" --regid="$(id -g $account)" --init-groups \
      env HOME="$home" USER="$account" LOGNAME="$account" XAUTHORITY="$home/.Xauthority" "$@"
  fi
}

# The report as a browser shows it: Debian's chromium, headless, makes a screenshot (kept beside the
# report for a person to look at) and prints it; the printed page's text is read back and must
# tell the outage with where it broke and its end (the link came back), on one or two pages.
browser=$(command -v chromium || true)
check_report() {
  local page=$1
  [ -s "$page" ] || { say "no report at $page"; return 1; }
  if [ -z "$browser" ] || ! command -v pdftotext >/dev/null; then
    say "chromium or pdftotext is missing (tools/setup.sh installs them): the page is not looked at in a browser"
    return 0
  fi
  local shot="${page%.html}.png" printed="${page%.html}.pdf" profile
  profile=$(mktemp -d)
  rm -f "$shot" "$printed"
  "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$profile" --window-size=800,1300 \
    --screenshot="$shot" "file://$page" >/dev/null 2>&1 || true
  "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$profile" --no-pdf-header-footer \
    --print-to-pdf="$printed" "file://$page" >/dev/null 2>&1 || true
  rm -rf "$profile"
  [ -s "$shot" ] || { say "chromium made no screenshot of $page"; return 1; }
  [ -s "$printed" ] || { say "chromium did not print $page"; return 1; }
  local text pages
  text=$(pdftotext -layout "$printed" - 2>/dev/null)
  pages=$(pdfinfo "$printed" 2>/dev/null | awk '/^Pages:/ {print $2}')
  local result=0
  for wanted in 'TetherPro32 report' 'Hosts probed: 198.18.3.2' 'Availability by day' 'Where it broke' \
    'past 198.18.1.1, hop 1' 'Probes [0-9]+ +Failures [1-9]'; do
    grep -qE "$wanted" <<<"$text" || { say "the printed report lacks \"$wanted\""; result=1; }
  done
  grep -q 'still down' <<<"$text" && { say "the printed report has the outage still down"; result=1; }
  [ "${pages:-0}" -ge 1 ] && [ "${pages:-0}" -le 2 ] || { say "the report prints on ${pages:-no} pages"; result=1; }
  [ "$result" -eq 0 ] && say "the report in chromium: $shot, $pages page(s), its text read back"
  return "$result"
}

status=0
run_program() {
  local who=$1 folder=$2
  local prefix="$folder/wineprefix" work="$folder/work" home="$folder/home"
  local wine_env=(env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
  mkdir -p "$work" "$home"
  if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then cp "$XAUTHORITY" "$home/.Xauthority"; fi
  cp "$build/TetherPro32.exe" "$build/TETHER.HLP" "$build/tests/desktop_keeper.exe" "$folder/"
  [ "$who" = root ] || chown -R "$(id -u $account):$(id -g $account)" "$folder"
  # The prefix, made once inside the namespace by its own wineserver.
  run_as "$who" "$home" "${wine_env[@]}" bash -c "source '$root/tools/wine-env.sh' '$folder' wineprefix && tether_make_prefix"
  run_as "$who" "$home" "${wine_env[@]}" wineserver -p
  run_as "$who" "$home" "${wine_env[@]}" wine "$folder/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
  run_as "$who" "$home" "${wine_env[@]}" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  local windows="$prefix/drive_c/windows"
  local history
  history=$(ls -d "$prefix"/drive_c/users/*/AppData/Local 2>/dev/null | head -1)/TetherPro32/history
  rm -rf "$history" "$work/tether.err" "$windows/TETHER.INI" "$prefix"/drive_c/users/*/AppData/Roaming/TetherPro32
  printf '[Default]\r\nAutoStart=1\r\nHost=198.18.3.2\r\nHostList=198.18.3.2;\r\nInterval=20\r\nGoMin=99\r\nService=Knock\r\n[Special]\r\nLogErrors=1\r\nOutageAfter=1\r\nNotify=1\r\nTrayHintGiven=1\r\n' \
    >"$windows/TETHER.INI"
  [ "$who" = root ] || chown "$(id -u $account):$(id -g $account)" "$windows/TETHER.INI"
  (cd "$work" && run_as "$who" "$home" "${wine_env[@]}" wine "$folder/TetherPro32.exe" </dev/null >/dev/null 2>&1) &
  local program=$!

  say "$who: the first probe connects"
  wait_for "$history/*.csv" 60 ',198\.18\.3\.2,(WWW|Knock),connected,' || status=1
  say "$who: the link after the first router cut"
  ip -n "$r1_ns" link set r1b down
  wait_for "$work/tether.err" 90 'Link down since' || status=1
  if [ "$who" = root ]; then
    wait_for "$work/tether.err" 60 'Where it broke: no answer past 198\.18\.1\.1, hop 1 \(the route to 198\.18\.3\.2\)' ||
      status=1
    wait_for "$history/*.csv" 10 ',198\.18\.1\.1,trace,hop,1,[0-9]+\.[0-9]' || status=1
  else
    wait_for "$work/tether.err" 60 \
      'The route to 198\.18\.3\.2 cannot be traced: this account may not send ICMP echo' || status=1
  fi
  say "$who: the link restored"
  ip -n "$r1_ns" link set r1b up
  restore_route
  wait_for "$work/tether.err" 90 'Link back at' || status=1
  if [ "$who" = root ]; then
    say "root: the report, with the copy running"
    rm -f "$work/report.html"
    local code=0
    run_as "$who" "$home" "${wine_env[@]}" wine "$folder/TetherPro32.exe" /report "Z:$work/report.html" /span 1h \
      </dev/null >/dev/null 2>&1 || code=$?
    [ "$code" -eq 0 ] || { say "root: /report ended with $code"; status=1; }
    check_report "$work/report.html" || status=1
  fi
  if [ "$who" != root ]; then
    local told
    told=$(grep -ac 'cannot be traced' "$work/tether.err" || true)
    [ "$told" -eq 1 ] || { say "$who: the trace that cannot be made was told $told times"; status=1; }
    grep -aq 'Where it broke' "$work/tether.err" && { say "$who: a trace was told as made"; status=1; }
  fi
  run_as "$who" "$home" "${wine_env[@]}" wine "$folder/TetherPro32.exe" /exit </dev/null >/dev/null 2>&1 || true
  wait "$program" 2>/dev/null || true
  if [ "$who" = root ]; then
    say "root: the report, with no copy running"
    rm -f "$work/report.html"
    run_as "$who" "$home" "${wine_env[@]}" wine "$folder/TetherPro32.exe" /report "Z:$work/report.html" \
      </dev/null >/dev/null 2>&1 || { say "root: /report with no copy running failed"; status=1; }
    check_report "$work/report.html" || status=1
  fi
  run_as "$who" "$home" "${wine_env[@]}" wineserver -k 2>/dev/null || true
  if [ "$status" -ne 0 ]; then
    say "$who: the error log:"
    cat "$work/tether.err" 2>/dev/null || true
    say "$who: the probe log:"
    cat "$history"/*.csv 2>/dev/null || true
  fi
}

say "as root: the hops answer"
run_program root "$base/root"
if id -u "$account" >/dev/null 2>&1; then
  say "as the ordinary account $account: no ICMP echo for it here"
  mkdir -p "$base/account"
  chown "$(id -u $account):$(id -g $account)" "$base/account"
  if setpriv --reuid="$(id -u $account)" --regid="$(id -g $account)" --init-groups test -w "$base/account"; then
    run_program "$account" "$base/account"
  else
    say "$account cannot reach $base: its part is left out"
  fi
else
  say "there is no account '$account': its part is left out"
fi
[ "$status" -eq 0 ] && say "the outage named where it broke, and the link came back"
exit "$status"
