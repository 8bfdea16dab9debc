#!/usr/bin/env bash
# The built program as a standard user runs it: Wine as an ordinary account on a prefix that the
# account owns, with the prefix's Windows folder and the working folder (the program's own, as a
# shortcut into Program Files gives it) read-only, so that writes there are refused with 5 (access
# denied) as Windows refuses them. Settings saved at Go must come back at the next start, and the
# log and the IP file must be in the user's LocalAppData folder.
#   tests/user_files_test.sh BUILD_DIR    (as root; ctest runs it inside tools/run-tests.sh)
# Ends with 77, saying why, where it cannot be run: ctest then counts it as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
account=nobody

skip() {
  echo "user files test: skipped: $*"
  exit 77
}

# The part run as the ordinary account: its own wineserver on its own prefix.
if [ "${1:-}" = --as-account ]; then
  base=$2
  # A second run names the account and the program's folder outside the code page (1252).
  program="$base/${3:-program}"
  # shellcheck source=tools/wine-env.sh
  source "$root/tools/wine-env.sh" "$base" "${4:-wineprefix}"
  tether_make_prefix
  windows="$WINEPREFIX/drive_c/windows"
  profile="$WINEPREFIX/drive_c/users/$USER/AppData"
  # What an earlier run left: the folders are made writable again to be cleaned.
  chmod u+w "$windows" "$program"
  rm -f "$windows/TETHER.INI" "$program/tether.err" "$program/MYIP.TXT"
  rm -rf "$profile/Roaming/TetherPro32" "$profile/Local/TetherPro32"
  chmod a-w "$windows" "$program"

  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  # The prefix's own processes start here, with their output elsewhere.
  wine "$program/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  cd "$program"

  echo "user files test: no shared settings file, the Windows folder read-only"
  status=0
  wine "$program/user_files_driver.exe" --gtest_color=no \
    --gtest_filter='*RefuseWrites:*WithNoSharedFile*:*StartWithWindows*' </dev/null 2>&1 || status=1
  rm -f "$profile/Roaming/TetherPro32/TETHER.INI"

  echo "user files test: a shared settings file, the Windows folder and the file read-only"
  chmod u+w "$windows"
  printf '[Default]\r\nAutoStart=1\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\nInterval=20\r\nGoMin=99\r\nService=Knock\r\n[Special]\r\nLogErrors=1\r\n' \
    >"$windows/TETHER.INI"
  cp "$windows/TETHER.INI" "$base/shared-before.ini"
  chmod a-w "$windows/TETHER.INI" "$windows"
  wine "$program/user_files_driver.exe" --gtest_color=no \
    --gtest_filter='*RefuseWrites:*KeepsItsSettings*' </dev/null 2>&1 || status=1

  # The same, seen from outside Wine.
  cmp "$base/shared-before.ini" "$windows/TETHER.INI" || status=1
  for file in "$profile/Roaming/TetherPro32/TETHER.INI" "$profile/Local/TetherPro32/tether.err" \
    "$profile/Local/TetherPro32/MYIP.TXT"; do
    [ -s "$file" ] || { echo "user files test: missing: $file"; status=1; }
  done
  [ "$status" -eq 0 ] && echo "user files test: the settings, log and IP file are in $profile"
  exit "$status"
fi

build=$(cd "${1:?build folder}" && pwd)
[ "$(id -u)" -eq 0 ] || skip "not root, so no ordinary account can be taken on"
id -u "$account" >/dev/null 2>&1 || skip "there is no account '$account'"
command -v setpriv >/dev/null || skip "setpriv (util-linux) is missing"
command -v python3 >/dev/null || skip "python3 (the loopback web server) is missing"
[ -n "${DISPLAY:-}" ] || skip "no X display (run it through tools/run-tests.sh)"
for exe in TetherPro32.exe tests/user_files_driver.exe tests/desktop_keeper.exe; do
  [ -f "$build/$exe" ] || { echo "user files test: $build/$exe is not built"; exit 1; }
done
uid=$(id -u "$account")
gid=$(id -g "$account")
as_account() {
  setpriv --reuid="$uid" --regid="$gid" --init-groups \
    env HOME="$base/home" USER="$account" LOGNAME="$account" XAUTHORITY="$base/home/.Xauthority" "$@"
}

# The account's own folder, under the build folder when the account can reach it there.
base="$build/user-files"
mkdir -p "$base"
chown "$uid:$gid" "$base"
if ! as_account test -w "$base" 2>/dev/null; then
  base=$(mktemp -d /tmp/tether-user-files.XXXXXX)
  chown "$uid:$gid" "$base"
  echo "user files test: $account cannot reach $build: using $base"
fi
wide_name=дима
wide_program=программа
for folder in program "$wide_program"; do
  [ -d "$base/$folder" ] && chmod u+w "$base/$folder"
  rm -rf "${base:?}/$folder"
  mkdir -p "$base/$folder"
  cp "$build/TetherPro32.exe" "$build/tests/user_files_driver.exe" "$build/tests/desktop_keeper.exe" "$base/$folder/"
done
rm -rf "$base/home" "$base/scripts"
mkdir -p "$base/home"
if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
  cp "$XAUTHORITY" "$base/home/.Xauthority"
fi
chown -R "$uid:$gid" "$base/home" "$base/program" "$base/$wide_program"

# The peer the program's first probe (WWW, port 80) connects to: accepts and closes, as root since
# the port is below 1024. Inside tools/run-tests.sh it is the namespace's own loopback.
ready="$base/web.ready"
rm -f "$ready"
python3 - "$ready" <<'EOF' &
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    server.bind(("127.0.0.1", 80))
except OSError as error:
    print("user files test: port 80 on 127.0.0.1:", error)
    sys.exit(0)
server.listen(16)
open(sys.argv[1], "w").close()
while True:
    connection, _ = server.accept()
    connection.close()
EOF
web=$!
trap 'kill "$web" 2>/dev/null || true; wait "$web" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -f "$ready" ] && break
  kill -0 "$web" 2>/dev/null || break
  sleep 0.05
done
[ -f "$ready" ] || skip "no loopback web server could listen on 127.0.0.1:80"

# The account runs copies of these scripts: the checkout may lie where it cannot reach.
mkdir -p "$base/scripts/tests" "$base/scripts/tools"
cp "$0" "$base/scripts/tests/user_files_test.sh"
cp "$root/tools/wine-env.sh" "$base/scripts/tools/wine-env.sh"
result=0
as_account bash "$base/scripts/tests/user_files_test.sh" --as-account "$base" || result=1
# Wine names the profile folder after USER when it makes a prefix: a fresh prefix each time, so
# that the account's folders are named outside the code page as such an account's are on Windows.
echo "user files test: an account named $wide_name, the program in $wide_program"
rm -rf "${base:?}/wide-prefix"
setpriv --reuid="$uid" --regid="$gid" --init-groups \
  env HOME="$base/home" USER="$wide_name" LOGNAME="$wide_name" XAUTHORITY="$base/home/.Xauthority" LANG=C.UTF-8 \
  bash "$base/scripts/tests/user_files_test.sh" --as-account "$base" "$wide_program" wide-prefix || result=1
exit "$result"
