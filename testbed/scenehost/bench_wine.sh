#!/bin/bash
# The real table under Wine (the shipped skin, the dealt table of 79 cards, 1024 x 768): the CPU
# of a frame in which one card glides over the table, its window paint included, next to a frame
# of the table redrawn whole and painted whole, both measured in the same run (and, beside them,
# the gliding card with the whole window painted for each frame, the way before). The CPU is the
# client's, the wineserver's and the Xvfb's together (the X server does the window's part of a
# paint), read from /proc over a window once the table has settled; the same table at rest with
# the same timers is measured too and taken off both, so that a frame's figure is what drawing
# and painting it cost.
# Usage: bench_wine.sh <windows build folder>
# Starts the build's wine fixture and stops it at the end.
set -u
build=${1:?windows build folder}
exe=$build/dovi_scenehost.exe
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ -f "$exe" ] || { echo "bench_wine.sh: $exe is missing (make windows)"; exit 1; }
source "$here/cmake/wine-env.sh"
source "$here/testbed/wine_cpu.sh"
dovi_wine_env "$build" || exit 1
export DOVI_BUILD_DIR=$build
"$here/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
trap '"$here/cmake/wine-fixture.sh" stop "$build" >/dev/null' EXIT
out=$(mktemp -d)
tick=$(getconf CLK_TCK)
settle=6
window=${DOVI_BENCH_WINDOW:-20}

# Runs the table with the options for settle + window + 2 seconds and prints the milliseconds of
# CPU (client + wineserver + Xvfb) over the window and the frames drawn in it.
run() {
  local name=$1; shift
  local report="$out/$name.txt"
  "$here/cmake/wine-run.sh" "$exe" --seconds $((settle + window + 2)) "$@" \
    --report "Z:${report//\//\\}" >/dev/null 2>&1 &
  local client=$! server xvfb c0 s0 x0 c1 s1 x1
  sleep "$settle"
  server=$(wineserver_pid)
  xvfb=$(cat "$DOVI_WINE_STATE/xvfb.pid")
  c0=$(ticks "$client"); s0=$(ticks "${server:-0}"); x0=$(ticks "$xvfb")
  sleep "$window"
  c1=$(ticks "$client"); s1=$(ticks "${server:-0}"); x1=$(ticks "$xvfb")
  wait "$client" 2>/dev/null
  local frames seconds
  frames=$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^framesDrawn=//p')
  seconds=$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^seconds=//p')
  # Where it goes: each process's share, and the client's own wall time in a drawing tick and in
  # a paint.
  printf '  %-16s client %4d, wineserver %4d, Xvfb %4d ticks; draw %s ms, paint %s ms (client wall time)\n' \
    "$name" $((c1 - c0)) $((s1 - s0)) $((x1 - x0)) \
    "$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^drawMsPerFrame=//p')" \
    "$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^paintMsPerPaint=//p')" >&2
  awk -v c=$((c1 - c0 + s1 - s0 + x1 - x0)) -v t="$tick" -v w="$window" -v f="${frames:-0}" \
    -v s="${seconds:-0}" 'BEGIN { printf "%.1f %.1f\n", c * 1000 / t, (s > 0 ? f * w / s : 0) }'
}

echo "CPU over $window s (client + wineserver + Xvfb), per run:"
read -r idleMs _ <<<"$(run idle)"
read -r glideMs glideFrames <<<"$(run glide --glide)"
read -r oldMs oldFrames <<<"$(run glide-old --glide --paint-whole)"
read -r fullMs fullFrames <<<"$(run full --glide --full)"
rm -rf "$out"
awk -v i="$idleMs" -v g="$glideMs" -v gf="$glideFrames" -v o="$oldMs" -v of="$oldFrames" \
    -v f="$fullMs" -v ff="$fullFrames" 'BEGIN {
  printf "  at rest %.0f ms; one card gliding %.0f ms (%d frames); the same, window painted whole %.0f ms (%d frames); redrawn and painted whole %.0f ms (%d frames)\n", i, g, gf, o, of, f, ff
  if (gf <= 0 || ff <= 0 || of <= 0) { print "  goal: not run (no frames drawn)"; exit }
  one = (g - i) / gf; old = (o - i) / of; whole = (f - i) / ff
  if (one < 0) one = 0
  printf "\n%-58s %12s %12s %8s %7s\n", "goal (figure / anchor), CPU per frame less the table at rest", "figure", "anchor", "ratio", "limit"
  printf "%-58s %10.3fms %10.3fms %8.3f %7.2f  %s\n", "one card gliding, window paint included / whole frame", one, whole, one / whole, 0.05, (one / whole <= 0.05 ? "met" : "NOT MET")
  printf "%-58s %10.3fms %10.3fms %8.3f %7s\n", "the same, window painted whole (the old way) / whole frame", old, whole, old / whole, "-" }'
