#!/bin/bash
# Wire and start-up timings under Wine, each next to its anchor measured in the same run.
# Round trip: a request as the framework makes it and a discard as the game's connection sends
# it, against the stand-in server, each beside a raw Winsock exchange of the same byte counts
# with a native echo peer, rounds interleaved (dovi_roundtrip).
# Start-up: from the stand-in hall's CreateProcess of dovi.exe to the stand-in server's answer to
# the version check, next to a trivial program's start-to-exit started the same way, runs
# alternating.
# Usage: bench_wine.sh <windows build folder> <native build folder>
# Starts the windows build's wine fixture and stops it at the end.
set -u
win=$(cd "${1:?windows build folder}" && pwd)
native=$(cd "${2:?native build folder}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
server=$native/testbed/dovi_standin_server
echo_peer=$native/testbed/wirebench/dovi_echo
hall=$win/testbed/dovi_standin_hall.exe
for f in "$server" "$echo_peer" "$hall" "$win/dovi.exe" "$win/testbed/wirebench/dovi_roundtrip.exe" \
         "$win/testbed/wirebench/dovi_trivial.exe" "$win/testbed/wirebench/dovi_trivial_gui.exe"; do
  [ -e "$f" ] || { echo "bench_wine: $f is missing (build both builds first)" >&2; exit 1; }
done
export DOVI_BUILD_DIR=$win
"$here/cmake/wine-fixture.sh" start "$win" >/dev/null || exit 1
work=$(mktemp -d "$win/bench-wire.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  "$here/cmake/wine-fixture.sh" stop "$win" >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }
wait_port() {
  local port=""
  for _ in $(seq 500); do
    port=$(cat "$1" 2>/dev/null)
    [ -n "$port" ] && break
    sleep 0.01
  done
  echo "$port"
}

# ---- round trip ------------------------------------------------------------------------------
"$server" --port-file "$work/server.port" --log "$work/server.log" --max-seconds 120 &
pids+=($!)
"$echo_peer" --port-file "$work/echo.port" --max-seconds 120 &
pids+=($!)
sport=$(wait_port "$work/server.port")
eport=$(wait_port "$work/echo.port")
"$here/cmake/wine-run.sh" "$win/testbed/wirebench/dovi_roundtrip.exe" --server-port "$sport" --echo-port "$eport" \
  --rounds 400 --report "$(winpath "$work/roundtrip.txt")" >/dev/null 2>&1
echo "request round trip under Wine, 400 rounds (microseconds):"
if [ ! -s "$work/roundtrip.txt" ]; then
  echo "  the round-trip program did not report"
else
  while read -r line; do
    echo "$line" | awk '{
      for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
      printf "  %-8s %5d B out %4d B back: request median %8.1f p10 %8.1f p90 %8.1f\n", $1, v["sent"], v["back"],
             v["request_median_us"], v["request_p10_us"], v["request_p90_us"]
      printf "  %-8s %22s echo    median %8.1f p10 %8.1f p90 %8.1f\n", "", "", v["echo_median_us"], v["echo_p10_us"],
             v["echo_p90_us"]
      a = v["echo_median_us"] > 0 ? v["request_median_us"] / v["echo_median_us"] : 0
      b = v["echo_p10_us"] > 0 ? v["request_p10_us"] / v["echo_p10_us"] : 0
      printf "  goal: %s request / echo: median %.2f, p10 %.2f (limit 2) %s\n", $1, a, b, (a <= 2 && b <= 2) ? "met" : "NOT MET"
    }'
  done < "$work/roundtrip.txt"
fi
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
pids=()

# ---- start-up --------------------------------------------------------------------------------
mkdir -p "$work/hall"
cp "$win/dovi.exe" "$win/testbed/wirebench/dovi_trivial.exe" "$win/testbed/wirebench/dovi_trivial_gui.exe" "$work/hall/"
run_hall() {
  # $1 program, $2 port
  rm -f "$work/record.txt"
  "$here/cmake/wine-run.sh" "$hall" --dovi "$(winpath "$work/hall/$1")" --record "$(winpath "$work/record.txt")" \
    --hall-dir "$(winpath "$work/hall")" --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$2|0|0|0\"" \
    --timeout 30 --close-after-enter 0 >/dev/null 2>&1
}
client=() trivial=() gui=()
for round in 1 2 3 4 5 6 7; do
  rm -f "$work/port" "$work/startup.log"
  "$server" --port-file "$work/port" --log "$work/startup.log" --max-seconds 30 &
  spid=$!
  port=$(wait_port "$work/port")
  run_hall dovi.exe "$port"
  kill "$spid" 2>/dev/null
  wait "$spid" 2>/dev/null
  started=$(sed -n 's/^.*started pid [0-9]* at \([0-9]*\).*$/\1/p' "$work/record.txt" | head -1)
  answered=$(sed -n 's/^.*version answered .* at \([0-9]*\).*$/\1/p' "$work/startup.log" | head -1)
  [ -n "$started" ] && [ -n "$answered" ] && client+=($((answered - started)))
  run_hall dovi_trivial.exe 1
  started=$(sed -n 's/^.*started pid [0-9]* at \([0-9]*\).*$/\1/p' "$work/record.txt" | head -1)
  exited=$(sed -n 's/^.*exit time \([0-9]*\).*$/\1/p' "$work/record.txt" | head -1)
  [ -n "$started" ] && [ -n "$exited" ] && trivial+=($((exited - started)))
  run_hall dovi_trivial_gui.exe 1
  started=$(sed -n 's/^.*started pid [0-9]* at \([0-9]*\).*$/\1/p' "$work/record.txt" | head -1)
  exited=$(sed -n 's/^.*exit time \([0-9]*\).*$/\1/p' "$work/record.txt" | head -1)
  [ -n "$started" ] && [ -n "$exited" ] && gui+=($((exited - started)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print 0 }'; }
cm=$(median "${client[@]}")
tm=$(median "${trivial[@]}")
gm=$(median "${gui[@]}")
echo "start-up under Wine, 7 runs each (milliseconds):"
echo "  start to version reply: ${client[*]:-none}  median $cm"
echo "  trivial program start to exit (anchor): ${trivial[*]:-none}  median $tm"
echo "  trivial program with one window, start to exit: ${gui[*]:-none}  median $gm"
awk -v c="$cm" -v t="$tm" 'BEGIN { r = t > 0 ? c / t : 0;
  printf "  goal: start to version reply / trivial program = %.2f (limit 3) %s\n", r, (r > 0 && r <= 3) ? "met" : "NOT MET" }'
awk -v c="$cm" -v g="$gm" 'BEGIN { r = g > 0 ? c / g : 0;
  printf "  (start to version reply / trivial program with one window = %.2f)\n", r }'
