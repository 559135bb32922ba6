#!/usr/bin/env bash
# The start-up benchmark under Wine: from the hall's enter data to the first frame of the table
# painted by the client (the hall's stamp of its enter data, the client's log line of its first
# painted table frame), the median of several runs against the stand-in server, printed beside
# its anchor measured in the same run: a plain window's creation to its first paint under the
# same Wine and display (dovi_paintprobe).
# Usage: bench_enter.sh [windows build] [native build]; DOVI_BENCH_RUNS runs (default 7).
set -u
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/windows}
native=${2:-$top/build/native}
runs=${DOVI_BENCH_RUNS:-7}
exe=$build/dovi.exe
hall=$build/testbed/dovi_standin_hall.exe
probe=$build/testbed/paintprobe/dovi_paintprobe.exe
server=$native/testbed/dovi_standin_server
for f in "$exe" "$hall" "$probe" "$server"; do
  [ -x "$f" ] || { echo "bench_enter: $f is missing (make native windows)"; exit 0; }
done
export DOVI_BUILD_DIR=$build
"$top/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
base=$build/bench-enter
rm -rf "$base"
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  "$top/cmake/wine-fixture.sh" stop "$build" >/dev/null
}
trap cleanup EXIT
winpath() { echo "Z:$1" | tr '/' '\\'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "none" }'; }

enter_ms=()
for i in $(seq "$runs"); do
  work=$base/$i
  mkdir -p "$work/hall"
  cp "$exe" "$work/hall/dovi.exe"
  cp "$build/lqSkin.dll" "$work/hall/lqSkin.dll" 2>/dev/null
  "$server" --port-file "$work/port" --log "$work/server.log" --max-seconds 60 &
  server_pid=$!
  for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.02; done
  port=$(cat "$work/port")
  "$top/cmake/wine-run.sh" "$hall" --dovi "$(winpath "$work/hall/dovi.exe")" --record "$(winpath "$work/record.txt")" \
    --hall-dir "$(winpath "$work/hall")" --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|bench|$port|0|0|0\"" \
    --timeout 30 --close-after-enter 800 >/dev/null 2>&1
  wait "$server_pid" 2>/dev/null
  server_pid=
  sent=$(sed -n 's/^enter-data sent .* at \([0-9]*\).*/\1/p' "$work/record.txt" | head -n 1)
  painted=$(cat "$work"/hall/Game*.log 2>/dev/null | sed -n 's/.*first table frame painted at \([0-9]*\).*/\1/p' | head -n 1)
  if [ -n "$sent" ] && [ -n "$painted" ]; then enter_ms+=($((painted - sent))); fi
done
probe_ms=()
for i in $(seq "$runs"); do
  ms=$("$top/cmake/wine-run.sh" "$probe" 2>/dev/null | sed -n 's/^paint_ms=\([0-9]*\).*/\1/p')
  [ -n "$ms" ] && probe_ms+=("$ms")
done
e=$(printf '%s\n' "${enter_ms[@]}" | median)
p=$(printf '%s\n' "${probe_ms[@]}" | median)
echo "enter data to first table frame painted: median ${e} ms over ${#enter_ms[@]} runs (${enter_ms[*]})"
echo "anchor, a plain window created to its first paint: median ${p} ms over ${#probe_ms[@]} runs (${probe_ms[*]})"
if [ "${#enter_ms[@]}" -gt 0 ] && [ "${#probe_ms[@]}" -gt 0 ] && [ "$p" -gt 0 ]; then
  awk -v e="$e" -v p="$p" 'BEGIN { printf "ratio: %.1f\n", e / p }'
fi
