#!/bin/bash
# The real table under Wine (the shipped skin, the dealt table of 79 cards, 1024 x 768): the CPU
# of a frame in which one card glides over the table, its window paint included, next to a frame
# of the table redrawn whole and painted whole, both measured in the same run (and, beside them,
# the gliding card with the whole window painted for each frame, the way before). The CPU is the
# client's, the wineserver's and the Xvfb's together (the X server does the window's part of a
# paint), read from the scheduler's count over a window once the table has settled; the same
# table at rest with the same timers is measured too and taken off each, so that a frame's figure
# is what drawing and painting it cost. The four runs go in turn, round after round (three by
# default, DOVI_GLIDE_ROUNDS), each round's figures from its own runs; the goal takes the median
# round: one window of each was apart by a fifth of the whole on a shared machine, more than a
# gliding card's frames cost.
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
settle=6
window=${DOVI_BENCH_WINDOW:-15}
rounds=${DOVI_GLIDE_ROUNDS:-3}

# Runs the table with the options for settle + window + 2 seconds and prints the milliseconds of
# CPU (client + wineserver + Xvfb) over the window and the frames drawn in it.
run() {
  local name=$1; shift
  local report="$out/$name.txt"
  rm -f "$report"
  "$here/cmake/wine-run.sh" "$exe" --seconds $((settle + window + 2)) "$@" \
    --report "Z:${report//\//\\}" >/dev/null 2>&1 &
  local client=$! server xvfb c0 s0 x0 c1 s1 x1
  sleep "$settle"
  server=$(wineserver_pid)
  xvfb=$(cat "$DOVI_WINE_STATE/xvfb.pid")
  c0=$(cpu_ns "$client"); s0=$(cpu_ns "${server:-0}"); x0=$(cpu_ns "$xvfb")
  sleep "$window"
  c1=$(cpu_ns "$client"); s1=$(cpu_ns "${server:-0}"); x1=$(cpu_ns "$xvfb")
  wait "$client" 2>/dev/null
  local frames seconds
  frames=$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^framesDrawn=//p')
  seconds=$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^seconds=//p')
  # Where it goes: each process's share, and the client's own wall time in a drawing tick and in
  # a paint.
  printf '  %-16s client %6.0f, wineserver %6.0f, Xvfb %6.0f ms; draw %s ms, paint %s ms (client wall time)\n' \
    "$name" "$(((c1 - c0) / 1000000))" "$(((s1 - s0) / 1000000))" "$(((x1 - x0) / 1000000))" \
    "$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^drawMsPerFrame=//p')" \
    "$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^paintMsPerPaint=//p')" >&2
  awk -v c=$((c1 - c0 + s1 - s0 + x1 - x0)) -v w="$window" -v f="${frames:-0}" \
    -v s="${seconds:-0}" 'BEGIN { printf "%.1f %.1f\n", c / 1e6, (s > 0 ? f * w / s : 0) }'
}

echo "CPU over $window s (client + wineserver + Xvfb), per run, $rounds rounds in turn:"
: >"$out/rounds.txt"
for _ in $(seq "$rounds"); do
  read -r idleMs _ <<<"$(run idle)"
  read -r glideMs glideFrames <<<"$(run glide --glide)"
  read -r oldMs oldFrames <<<"$(run glide-old --glide --paint-whole)"
  read -r fullMs fullFrames <<<"$(run full --glide --full)"
  echo "$idleMs $glideMs $glideFrames $oldMs $oldFrames $fullMs $fullFrames" >>"$out/rounds.txt"
done
awk '
  NF == 7 {
    ++n; i[n] = $1; g[n] = $2; gf[n] = $3; o[n] = $4; of[n] = $5; f[n] = $6; ff[n] = $7
    ok[n] = $3 > 0 && $5 > 0 && $7 > 0
    if (ok[n]) { one[n] = ($2 - $1) / $3; old[n] = ($4 - $1) / $5; whole[n] = ($6 - $1) / $7; r[n] = one[n] / whole[n] }
    printf "  round %d: at rest %.0f ms; one card gliding %.0f ms (%d frames); the same, window painted whole %.0f ms (%d frames); redrawn and painted whole %.0f ms (%d frames)\n", n, $1, $2, $3, $4, $5, $6, $7
  }
  END {
    m = 0
    for (k = 1; k <= n; ++k) if (ok[k]) idx[++m] = k
    if (!m) { print "  goal: not run (no frames drawn)"; exit }
    # The round whose ratio is the median.
    for (a = 1; a <= m; ++a) for (b = a + 1; b <= m; ++b) if (r[idx[b]] < r[idx[a]]) { t = idx[a]; idx[a] = idx[b]; idx[b] = t }
    k = idx[int((m + 1) / 2)]
    printf "\n%-58s %12s %12s %8s %7s\n", "goal (figure / anchor), CPU per frame less the table at rest", "figure", "anchor", "ratio", "limit"
    # A figure below zero is a frame that cost less than the rest run was apart from itself: no
    # answer either way.
    verdict = one[k] < 0 ? "not measured (below the noise of the table at rest)" : (r[k] <= 0.05 ? "met" : "NOT MET")
    printf "%-58s %10.3fms %10.3fms %8.3f %7.2f  %s\n", "one card gliding, window paint included / whole frame", one[k], whole[k], r[k], 0.05, verdict
    printf "%-58s %10.3fms %10.3fms %8.3f %7s\n", "the same, window painted whole (the old way) / whole frame", old[k], whole[k], old[k] / whole[k], "-"
  }' "$out/rounds.txt"
rm -rf "$out"
