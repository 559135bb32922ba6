#!/bin/bash
# The engine host under Wine (demo scene at 1024 x 768).
# Idle: the CPU time of the host, the wineserver and the Xvfb together, read from /proc over
# 20 s once the demo scene has settled, next to an empty window with the same 1 ms and 100 ms
# timers (measured in the same run), and for the old way of painting every due frame. The engine
# alone, in its demo scene: the goal of the idle table is measured on dovi.exe itself
# (testbed/wirebench/bench_wine.sh). Then the frame rate and the client's CPU per frame with moving sprites, dirty
# rectangles next to full redraw.
# Usage: bench_wine.sh <windows build folder> <dovi_enginehost.exe>
# Starts the build's wine fixture and stops it at the end.
set -u
build=${1:?windows build folder}
exe=${2:?dovi_enginehost.exe}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$here/cmake/wine-env.sh"
dovi_wine_env "$build" || exit 1
export DOVI_BUILD_DIR=$build
"$here/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
trap '"$here/cmake/wine-fixture.sh" stop "$build" >/dev/null' EXIT
out=$(mktemp -d)
tick=$(getconf CLK_TCK)
settle=4
window=20

# user + system ticks of a process (0 when it is gone).
ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  # Fields after the command (which may hold spaces) start at the state: utime is the 12th of them.
  set -- ${stat##*) }
  echo $(( ${12} + ${13} ))
}

# The persistent wineserver of this build's prefix.
wineserver_pid() {
  local p
  for p in /proc/[0-9]*; do
    case "$(cat "$p/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
    # A process may end between the two looks: its environ is gone too.
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "${p#/proc/}"; return; }
  done
}

# Runs the host with the options for settle + window + 2 seconds and prints the CPU share (% of one
# core) of client, wineserver and Xvfb over the window: "total client server xvfb".
idle_share() {
  "$here/cmake/wine-run.sh" "$exe" --seconds $((settle + window + 2)) "$@" >/dev/null 2>&1 &
  local client=$! server xvfb
  sleep "$settle"
  server=$(wineserver_pid)
  xvfb=$(cat "$DOVI_WINE_STATE/xvfb.pid")
  local c0 s0 x0 c1 s1 x1
  c0=$(ticks "$client"); s0=$(ticks "${server:-0}"); x0=$(ticks "$xvfb")
  sleep "$window"
  c1=$(ticks "$client"); s1=$(ticks "${server:-0}"); x1=$(ticks "$xvfb")
  wait "$client" 2>/dev/null
  awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v t="$tick" -v w="$window" 'BEGIN {
    d = t * w / 100; printf "%.2f %.2f %.2f %.2f\n", (c + s + x) / d, c / d, s / d, x / d }'
}

echo "idle, CPU % of one core over ${window} s (client + wineserver + Xvfb):"
read -r et ec es ex <<<"$(idle_share --empty)"
read -r it ic is ix <<<"$(idle_share)"
read -r pt pc ps px <<<"$(idle_share --eager)"
printf '  %-44s %6.2f%%  (client %.2f, wineserver %.2f, Xvfb %.2f)\n' "empty window, same timers (anchor)" "$et" "$ec" "$es" "$ex"
printf '  %-44s %6.2f%%  (client %.2f, wineserver %.2f, Xvfb %.2f)\n' "demo scene at rest" "$it" "$ic" "$is" "$ix"
printf '  %-44s %6.2f%%  (client %.2f, wineserver %.2f, Xvfb %.2f)\n' "demo scene, painting every due frame (old)" "$pt" "$pc" "$ps" "$px"
awk -v i="$it" -v e="$et" 'BEGIN { r = e > 0 ? i / e : 0;
  printf "  demo scene at rest / empty window = %.3f (the idle table itself: testbed/wirebench/bench_wine.sh)\n", r }'

echo "frames with moving sprites (client's own CPU):"
run() {
  name=$1; shift
  timeout 60 "$here/cmake/wine-run.sh" "$exe" "$@" --report "Z:${out//\//\\}\\$name.txt" >/dev/null 2>&1
  printf '  %-10s %s\n' "$name" "$(grep -E '^(fps|cpuPercent|cpuMsPerFrame)=' "$out/$name.txt" 2>/dev/null | tr '\n' ' ')"
}
if [ -z "${DOVI_BENCH_IDLE_ONLY:-}" ]; then
run dirty50 --sprites 50 --seconds 8 --measure-from 2000
run full50 --sprites 50 --full --seconds 8 --measure-from 2000
run dirty200 --sprites 200 --seconds 8 --measure-from 2000
run full200 --sprites 200 --full --seconds 8 --measure-from 2000
run stretch50 --sprites 50 --logical 780x720 --seconds 8 --measure-from 2000
fi
rm -rf "$out"
