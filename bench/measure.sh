#!/usr/bin/env bash
# The measuring part of bench/run.sh, run inside the test surroundings (tools/run-tests.sh --run).
# Usage: bench/measure.sh BUILD_DIR SECONDS [RELEASE_DIR]   (the programs measured side by side, and
# the size as shipped, are the release build's when one is given; the bench's own programs are
# BUILD_DIR's)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:?seconds}
release=$(cd "${3:-$build}" && pwd)
rows=$(mktemp)
shipped=$(mktemp -d)
trap 'rm -rf "$rows" "$shipped"' EXIT
# The program and its floors stripped, as the release archive holds the program.
for exe in TetherPro32.exe bench/bare_dialog.exe bench/template_dialog.exe; do
  i686-w64-mingw32-strip -o "$shipped/$(basename "$exe")" "$release/$exe"
done

# Wine writes the programs' line ends as CR LF.
wine "$build/bench/probe_cost.exe" 1000 | tr -d '\r' >>"$rows"
# The history window over 31 days of the log: printed as it comes, beside the table.
wine "$build/bench/history_bench.exe" | tr -d '\r' | tee -a "$rows" | { grep -v '^11'$'\t' || true; }
wine "$build/bench/probe_bench.exe" "$seconds" "Z:$shipped/TetherPro32.exe" "Z:$shipped/bare_dialog.exe" \
  "Z:$shipped/template_dialog.exe" "Z:$release/bench/tether_startup_marks.exe" \
  "Z:$release/bench/bare_dialog_marks.exe" |
  tr -d '\r' >>"$rows"

# Size: the program as built and as shipped (stripped, as in the release archive).
size_row() { # label program floor
  awk -v label="$1" -v p="$2" -v f="$3" 'BEGIN { printf "5\t%s\t%d\t%d\tx%.2f\n", label, p, f, p / f }' >>"$rows"
}
size_row "exe bytes, as built" "$(stat -c %s "$build/TetherPro32.exe")" "$(stat -c %s "$build/bench/bare_dialog.exe")"
size_row "exe bytes, stripped as shipped" "$(stat -c %s "$shipped/TetherPro32.exe")" \
  "$(stat -c %s "$shipped/bare_dialog.exe")"
imports() { i686-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }' | sort | paste -sd ' ' -; }

echo
printf '%-3s %-48s %14s %14s %8s  %-12s %s\n' "" "figure" "TetherPro32" "floor" "ratio" "goal" ""
# The goals the program is held to: a limit on its own figure, or (xN) on its ratio to the floor.
awk -F '\t' '$1 <= 5 || $1 == 11' "$rows" | sort -s -t "$(printf '\t')" -k1,1n |
  awk -F '\t' '
    BEGIN {
      goal["exe bytes, stripped as shipped"] = "<= 163840"
      goal["start-up to window shown, vs same template (ms)"] = "<= x1.2"
      goal["start-up to window shown, vs bare dialog (ms)"] = "<= x1.4"
      goal["peak working set (KiB)"] = "<= x1.15"
      goal["CPU time through the run (s)"] = "<= x1.05"
      goal["one probe, due tick to closed socket (ms)"] = "<= x1.2"
      goal["one probe, CPU time of the window'"'"'s thread (ms)"] = "<= x1.2"
      goal["Probe History, 31 days, rows shown after (ms)"] = "<= 200"
      goal["Probe History, adversarial day, shown after (ms)"] = "<= 1000"
    }
    {
      verdict = ""
      if ($2 in goal) {
        g = goal[$2]
        limit = substr(g, 4)
        if (substr(limit, 1, 1) == "x") {
          ratio = substr($5, 2)
          verdict = (ratio + 0 <= substr(limit, 2) + 0) ? "met" : "missed"
        } else {
          verdict = ($3 + 0 <= limit + 0) ? "met" : "missed"
        }
      } else {
        g = ""
      }
      printf "%-3s %-48s %14s %14s %8s  %-12s %s\n", $1 ".", $2, $3, $4, $5, g, verdict
    }'
echo
printf '%-3s %-52s %10s %10s\n' "" "piece of one probe, per call" "wall (ms)" "CPU (ms)"
awk -F '\t' '$1 == 6 { printf "6.  %-52s %10s %10s\n", $2, $3, $4 }' "$rows"
echo
printf '%-3s %-64s %10s\n' "" "one probe taken apart (its steps timed, 1000 probes)" "ms/probe" 
awk -F '\t' '$1 == 7 { printf "7.  %-64s %10s  (%s calls)\n", $2, $3, $4 }' "$rows"
echo
printf '%-3s %-64s %10s\n' "" "Wine's own calls, one at a time" "ms/call"
awk -F '\t' '$1 == 8 { printf "8.  %-64s %10s\n", $2, $3 }' "$rows"
echo
printf '%-3s %-56s %9s %9s %9s %9s\n' "" "start-up step (timing builds, median of 5)" "at (ms)" "step" "floor at" "step"
awk -F '\t' '$1 == 9 { printf "9.  %-56s %9s %9s %9s %9s\n", $2, $3, $4, $5, $6 }' "$rows"
echo
printf '%-3s %-64s %10s\n' "" "the main window made piece by piece (in a started process)" "ms"
awk -F '\t' '$1 == 10 { printf "10. %-64s %10s\n", $2, $3 }' "$rows"
echo
echo "5.  imported DLLs of TetherPro32: $(imports "$build/TetherPro32.exe")"
echo "    imported DLLs of the floor:   $(imports "$build/bench/bare_dialog.exe")"
echo
cat <<'NOTES'
Floors: 1, 2, 4 and 5 the bare dialog program (bench/bare_dialog.cpp) run beside the program, both
the release build stripped, as shipped; 4 also the main window's own template (its 45 controls)
shown by a program with no logic (template_dialog, the same source). 3: the work a probe is
defined to do, by plain calls on the same window and server: its connection, the results text and
the IP file at each of its status reports (as many as the engine's probes made), the title, the
counters and the online time, the probe log's row. Per probe means per probe sent: each due tick
comes a second after the tick before it, as the one-second timer makes them; straight from one due
time to the next, the jitter's gaps of 33 and 35 s would each be a gap of over 30 s without a
tick, which ends an unannounced sleep and probes nothing (one tick in twelve). 6: each piece of a
Knock probe on the window's thread alone, repeated as probes repeat it. 7: where the time of a
probe goes (each step timed inside the real window; a message's line holds its parts'). 8: the
calls a probe is made of, alone, and the floors under Wine: the connection alone and the texts a
probe must change. 9: the start-up's steps, from the launch, in the timing builds of the release
(bench/startup_marks.cpp; the floor's bare_dialog_marks). 10: the main window's making. 11: the
Probe History window opened over 31 days of the log and over the adversarial day file, to its rows
shown (bench/history_bench.cpp, whose lines above give the rest).
NOTES
