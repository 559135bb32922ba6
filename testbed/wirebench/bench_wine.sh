#!/bin/bash
# The client under Wine as a player runs it, each figure next to its anchor measured in the same
# run.
# Idle table: dovi.exe in its installed layout (skin and audio libraries, skins, sounds), started
# by the stand-in hall, at the table it entered, with nothing happening: the CPU time of dovi.exe,
# the wineserver and the Xvfb over 15 s, next to an empty window with the table view's 1 ms and
# 100 ms timers started by the hall the same way, in turn over three rounds (the medians count).
# The hall's own process is not counted, and its load on the wineserver and the Xvfb (measured
# with a client that makes no window and only waits) is taken off both. Beside them, the empty
# window reading the cursor on its 100 ms tick as the table view's hover timer does.
# Round trip: requests of 16, 4000 and 65536 bytes as the framework makes them and a discard as
# the game's connection sends it, against the stand-in server, each beside a raw Winsock
# exchange of the same byte counts with a native echo peer, rounds interleaved (dovi_roundtrip).
# Start-up: from the stand-in hall's CreateProcess of dovi.exe in its installed layout to the
# stand-in server's answer to the version check, next to a trivial program's start-to-exit
# started the same way, runs alternating.
# Rounds: the resident memory of dovi.exe in its installed layout over whole rounds at the
# referee's table (the synthetic user starts and continues, the client plays on its short clock),
# read at each settlement box, against the figure after the second round; beside it the growth
# over the last third of the rounds, once the chat holds as many texts as it keeps.
# Usage: bench_wine.sh <windows build folder> <native build folder>; DOVI_WIRE_BENCH names the
# parts to run (default "idle roundtrip startup rounds"); DOVI_BENCH_ROUNDS the rounds played
# (default 36, at least 6; a round takes about 40 s). The peers (stand-in server, echo) come from
# the native folder: the benchmark build's optimised ones when it is that (make bench passes
# build/bench), else the test build's.
# DOVI_BENCH_KEEP=1 leaves the run's files in place.
# Starts the windows build's wine fixture and stops it at the end.
set -u
win=$(cd "${1:?windows build folder}" && pwd)
native=$(cd "${2:?native build folder}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
server=$native/testbed/dovi_standin_server
echo_peer=$native/testbed/wirebench/dovi_echo
if [ -x "$native/bench/dovi_standin_server" ]; then
  server=$native/bench/dovi_standin_server
  echo_peer=$native/bench/dovi_echo
fi
hall=$win/testbed/dovi_standin_hall.exe
for f in "$server" "$echo_peer" "$hall" "$win/dovi.exe" "$win/testbed/wirebench/dovi_roundtrip.exe" \
         "$win/testbed/wirebench/dovi_trivial.exe" "$win/testbed/wirebench/dovi_trivial_gui.exe" \
         "$win/testbed/wirebench/dovi_idle_anchor.exe"; do
  [ -e "$f" ] || { echo "bench_wine: $f is missing (build both builds first)" >&2; exit 1; }
done
export DOVI_BUILD_DIR=$win
source "$here/cmake/wine-env.sh"
dovi_wine_env "$win" || exit 1
"$here/cmake/wine-fixture.sh" start "$win" >/dev/null || exit 1
work=$(mktemp -d "$win/bench-wire.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  "$here/cmake/wine-fixture.sh" stop "$win" >/dev/null
  [ -n "${DOVI_BENCH_KEEP:-}" ] && echo "bench_wine: its files are left in $work" >&2 || rm -rf "$work"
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

# The client as it is installed: the program, its skin library and audio library, skins and
# sounds in one folder.
install_layout() {
  mkdir -p "$1"
  cp "$win/dovi.exe" "$1/"
  cp "$win/lqSkin.dll" "$win/bass.dll" "$1/" 2>/dev/null
  for part in skins sound; do [ -e "$win/$part" ] && ln -sfn "$(readlink -f "$win/$part")" "$1/$part"; done
}

# The wineserver of this prefix (the system keeps 15 characters of a process's name).
wineserver_process() {
  local p c
  for p in /proc/[0-9]*; do
    read -r c 2>/dev/null <"$p/comm" || continue
    case $c in wineserver*) ;; *) continue ;; esac
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "${p#/proc/}"; return; }
  done
}
# The process that the hall started with the record that holds $1: its whole command line is the
# record (Wine shows that as the process's arguments), where the hall's own names the program.
record_process() {
  local f
  for f in $(grep -l -a -F -- "$1" /proc/[0-9]*/cmdline 2>/dev/null); do
    grep -q -a -F -- "--dovi" "$f" 2>/dev/null && continue
    f=${f#/proc/}
    echo "${f%/cmdline}"
    return
  done
}
parts=" ${DOVI_WIRE_BENCH:-idle roundtrip startup rounds} "
# ---- idle table ------------------------------------------------------------------------------
if [[ $parts == *" idle "* ]]; then
settle=3
window=15
idle_rounds=${DOVI_IDLE_ROUNDS:-3}
# cpu_ns: a process's CPU nanoseconds, all its threads.
source "$here/testbed/wine_cpu.sh"
# Runs the hall with the program $1 (a file in $2; $5 its DOVI_IDLE_ANCHOR mode) and the record's
# port $3; once $4 (a line of the record) is there and $settle seconds have passed, prints the CPU
# % of one core over $window seconds: "program wineserver xvfb". The title of the record names
# the run, so that the program's process can be told from all others.
idle_share() {
  local program=$1 folder=$2 port=$3 mark=$4 mode=${5:-}
  local title="idlebench$$r$RANDOM"
  rm -f "$work/idle-record.txt"
  DOVI_IDLE_ANCHOR=$mode "$here/cmake/wine-run.sh" "$hall" --dovi "$(winpath "$folder/$program")" \
    --record "$(winpath "$work/idle-record.txt")" --hall-dir "$(winpath "$folder")" \
    --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|$title|$port|0|0|0\"" \
    --timeout $((settle + window + 30)) --poll-ms 1000 --close-after-enter $(((settle + window + 2) * 1000)) >/dev/null 2>&1 &
  local hall_pid=$! client="" s0 x0 c0
  for _ in $(seq 1500); do
    grep -q "$mark" "$work/idle-record.txt" 2>/dev/null && break
    sleep 0.02
  done
  sleep "$settle"
  client=$(record_process "|$title|")
  local wserver xvfb
  wserver=$(wineserver_process)
  xvfb=$(cat "$DOVI_WINE_STATE/xvfb.pid")
  c0=$(cpu_ns "${client:-0}"); s0=$(cpu_ns "${wserver:-0}"); x0=$(cpu_ns "$xvfb")
  sleep "$window"
  local c1 s1 x1
  c1=$(cpu_ns "${client:-0}"); s1=$(cpu_ns "${wserver:-0}"); x1=$(cpu_ns "$xvfb")
  # The anchor and the waiting client run until the hall's time-out: they are ended here.
  if [ "$program" != dovi.exe ]; then
    [ -n "$client" ] && kill "$client" 2>/dev/null
    kill "$hall_pid" 2>/dev/null
  fi
  wait "$hall_pid" 2>/dev/null
  [ -n "$client" ] || { echo "idle_share: the process of $program was not found" >&2; return; }
  awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v w="$window" 'BEGIN {
    d = w * 1e7; printf "%.3f %.3f %.3f\n", c / d, s / d, x / d }'
}
install_layout "$work/idle"
cp "$win/testbed/wirebench/dovi_idle_anchor.exe" "$work/idle/"
"$server" --port-file "$work/idle.port" --log "$work/idle-server.log" --connections "$idle_rounds" \
  --max-seconds $((idle_rounds * 4 * (window + 15) + 60)) &
pids+=($!)
iport=$(wait_port "$work/idle.port")
# The runs in turn, round after round, so that all of them see the machine's load alike; each
# figure is the median of its rounds (by the sum of its three parts).
: >"$work/idle-runs.txt"
for _ in $(seq "$idle_rounds"); do
  echo "hall $(idle_share dovi_idle_anchor.exe "$work/idle" 1 "started pid" sleep)" >>"$work/idle-runs.txt"
  echo "anchor $(idle_share dovi_idle_anchor.exe "$work/idle" 1 "started pid")" >>"$work/idle-runs.txt"
  echo "hover $(idle_share dovi_idle_anchor.exe "$work/idle" 1 "started pid" hover)" >>"$work/idle-runs.txt"
  echo "dovi $(idle_share dovi.exe "$work/idle" "$iport" "enter-data sent")" >>"$work/idle-runs.txt"
done
echo "idle table under Wine, CPU % of one core over ${window} s, median of $idle_rounds rounds in turn (program + wineserver + Xvfb; the hall's process not counted):"
awk '
  NF == 4 { n[$1]++; c[$1, n[$1]] = $2; s[$1, n[$1]] = $3; x[$1, n[$1]] = $4 }
  # The round whose total is the median.
  function med(k,   i, j, t, idx, m) {
    m = n[k]; if (!m) return 0
    for (i = 1; i <= m; ++i) { idx[i] = i; t[i] = c[k, i] + s[k, i] + x[k, i] }
    for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (t[idx[j]] < t[idx[i]]) { tmp = idx[i]; idx[i] = idx[j]; idx[j] = tmp }
    return idx[int((m + 1) / 2)]
  }
  function row(k, what,   r) {
    r = med(k)
    if (!r) { printf "  %-66s not measured\n", what; return }
    tot[k] = c[k, r] + s[k, r] + x[k, r]; srv[k] = s[k, r] + x[k, r]
    printf "  %-66s %6.2f%%  (program %.2f, wineserver %.2f, Xvfb %.2f)\n", what, tot[k], c[k, r], s[k, r], x[k, r]
  }
  END {
    row("hall", "hall with a client that only waits (left out)")
    row("anchor", "empty window, same timers (anchor)")
    row("hover", "the same, reading the cursor on the 100 ms tick as the view does")
    row("dovi", "dovi.exe at an idle table")
    h = srv["hall"]
    d = tot["dovi"] - h; a = tot["anchor"] - h; v = tot["hover"] - h
    r = a > 0 ? d / a : 0; g = tot["anchor"] > 0 ? tot["dovi"] / tot["anchor"] : 0
    printf "  goal: idle table / empty window, the hall'"'"'s share left out = %.2f%% / %.2f%% = %.3f (limit 1.25) %s  (with it: %.3f)\n",
           d, a, r, (r > 0 && r <= 1.25) ? "met" : "NOT MET", g
    printf "  (the cursor read alone: %.3f of the empty window; the idle table / the window that reads it: %.3f)\n",
           (a > 0 ? v / a : 0), (v > 0 ? d / v : 0)
  }' "$work/idle-runs.txt"
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
pids=()

fi

# ---- round trip ------------------------------------------------------------------------------
if [[ $parts == *" roundtrip "* ]]; then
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
  awk '{
    for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "  %-8s %5d B out %4d B back: request median %8.1f p10 %8.1f p90 %8.1f\n", $1, v["sent"], v["back"],
           v["request_median_us"], v["request_p10_us"], v["request_p90_us"]
    printf "  %-8s %22s echo    median %8.1f p10 %8.1f p90 %8.1f\n", "", "", v["echo_median_us"], v["echo_p10_us"],
           v["echo_p90_us"]
    a = v["echo_median_us"] > 0 ? v["request_median_us"] / v["echo_median_us"] : 0
    b = v["echo_p10_us"] > 0 ? v["request_p10_us"] / v["echo_p10_us"] : 0
    if ($1 == "discard")  # the game request, which also writes its line to the log
      printf "  %s request / echo: median %.2f, p10 %.2f\n", $1, a, b
    else
      printf "  goal: %s request / echo: median %.2f, p10 %.2f (limit 2) %s\n", $1, a, b, (a > 0 && a <= 2 && b <= 2) ? "met" : "NOT MET"
    req[$1] = v["request_median_us"]; echo[$1] = v["echo_median_us"]; ratio[$1] = a
  }
  END {
    # What 64 KB adds to a 16-byte request, against what it adds to the echo of the same bytes.
    if (("16B" in req) && ("64KB" in req)) {
      dr = req["64KB"] - req["16B"]; de = echo["64KB"] - echo["16B"]
      g = de > 0 ? dr / de : 0
      printf "  goal: growth from 16 B to 64 KB, request +%.1f us / echo +%.1f us = %.2f (limit 2), ratio at 64 KB %.2f vs at 16 B %.2f %s\n",
             dr, de, g, ratio["64KB"], ratio["16B"], (g > 0 && g <= 2 && ratio["64KB"] <= ratio["16B"] * 1.1) ? "met" : "NOT MET"
    }
  }' "$work/roundtrip.txt"
fi
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
pids=()

fi

# ---- start-up --------------------------------------------------------------------------------
if [[ $parts == *" startup "* ]]; then
install_layout "$work/hall"
cp "$win/testbed/wirebench/dovi_trivial.exe" "$win/testbed/wirebench/dovi_trivial_gui.exe" "$work/hall/"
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
awk -v c="$cm" -v g="$gm" -v t="$tm" 'BEGIN { r = g > 0 ? c / g : 0; w = t > 0 ? g / t : 0;
  printf "  (start to version reply / trivial program with one window = %.2f; the client sets its display up and makes\n", r
  printf "   its wait dialog before it connects, and one window alone takes %.2f times the trivial program)\n", w }'
fi

# ---- rounds --------------------------------------------------------------------------------------
if [[ $parts == *" rounds "* ]]; then
rounds=${DOVI_BENCH_ROUNDS:-36}
[ "$rounds" -ge 6 ] 2>/dev/null || { echo "bench_wine: DOVI_BENCH_ROUNDS must be a number of 6 or more" >&2; rounds=6; }
user_exe=$win/testbed/dovi_standin_user.exe
rw=$work/rounds
install_layout "$rw/hall"
# The table's clock is short (2 seconds to play or claim): when it runs out the client plays.
printf '[throwwait]\n3=2\n[pgchwait]\n3=2\n' >"$rw/rules.ini"
"$server" --referee --robots 3 --seat 2 --room 12 --table 3 --games "$rounds" --seed 11 --pace 300 --think 150 \
  --settings "$rw/rules.ini" --version 3.4 --port-file "$rw/port" --log "$rw/server.log" \
  --max-seconds $((120 + 150 * rounds)) &
pids+=($!)
rport=$(wait_port "$rw/port")
title="roundsbench$$"
{
  echo "wait $(winpath "$rw/hall/Game$(date +%Y%m%d).log") entered the table within=30000"
  echo "sleep 1500"
  echo "key 32"
  for ((k = 1; k <= rounds; ++k)); do
    echo "wait $(winpath "$rw/server.log") referee game $k ends within=240000"
    # The settlement box and its 继续 button are up a few seconds after the game's end.
    echo "sleep 7000"
    if [ "$k" -lt "$rounds" ]; then
      echo "move 572 594"
      echo "sleep 300"
      echo "click 572 594"
    fi
  done
  echo "sleep 1000"
  echo "close"
} >"$rw/user.txt"
# The hall, the client and the user share a Wine desktop of 1024 x 768, which the user's clicks
# are laid out for.
desktop=(explorer "/desktop=dovirounds$$,1024x768")
(sleep 2; exec "$here/cmake/wine-run.sh" "${desktop[@]}" "$user_exe" --actions "$(winpath "$rw/user.txt")" \
  --record "$(winpath "$rw/record.txt")" --log "$(winpath "$rw/user.log")") >"$rw/user.out" 2>&1 &
pids+=($!)
"$here/cmake/wine-run.sh" "${desktop[@]}" "$hall" --dovi "$(winpath "$rw/hall/dovi.exe")" \
  --record "$(winpath "$rw/record.txt")" --hall-dir "$(winpath "$rw/hall")" --poll-ms 1000 \
  --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|$title|$rport|0|0|0\"" --timeout $((90 + 150 * rounds)) \
  >/dev/null 2>&1 &
hall_pid=$!
# At each settlement box, 5 s after the referee ended the game (the user goes on at 7 s): the
# client's resident set, and its anonymous part (heaps and stacks; the pages of the program's
# files come and go with the machine's memory).
rss=() anon=()
for ((k = 1; k <= rounds; ++k)); do
  for _ in $(seq 2400); do grep -q "referee game $k ends" "$rw/server.log" 2>/dev/null && break; sleep 0.1; done
  sleep 5
  client=$(record_process "|$title|")
  status=$(cat "/proc/${client:-0}/status" 2>/dev/null)
  kb=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' <<<"$status")
  ab=$(sed -n 's/^RssAnon:[[:space:]]*\([0-9]*\) kB/\1/p' <<<"$status")
  [ -n "$kb" ] && [ -n "$ab" ] || break
  rss+=("$kb")
  anon+=("$ab")
done
wait "$hall_pid" 2>/dev/null
echo "memory over $rounds rounds under Wine: dovi.exe at each settlement box, resident set / its anonymous part (KB):"
if [ "${#rss[@]}" -lt 6 ]; then
  echo "  only ${#rss[@]} of $rounds rounds were measured"
else
  n=${#rss[@]}
  for ((k = 0; k < n; k += 6)); do
    line=""
    for ((j = k; j < k + 6 && j < n; ++j)); do line+=$(printf ' %2d: %6d /%6d ' $((j + 1)) "${rss[j]}" "${anon[j]}"); done
    echo " $line"
  done
  # From the anchor, and over the last third (a least-squares slope), where what fills up in the
  # first rounds (the chat up to the texts it keeps, the heaps' free lists) has settled.
  printf '%s\n' "${rss[@]}" | paste -d' ' - <(printf '%s\n' "${anon[@]}") | awk -v n="$n" '
    { r[NR] = $1; a[NR] = $2 }
    function slope(v, from, to,   i, k, sx, sy, sxx, sxy) {
      k = to - from + 1
      for (i = from; i <= to; ++i) { sx += i; sy += v[i]; sxx += i * i; sxy += i * v[i] }
      return (k * sxy - sx * sy) / (k * sxx - sx * sx)
    }
    END {
      g = (r[n] - r[2]) / (n - 2)
      printf "  goal: after round %d / after round 2 (anchor) = %d KB / %d KB = %.4f, %+.1f KB a round (limit 4) %s\n",
             n, r[n], r[2], r[n] / r[2], g, g <= 4 ? "met" : "NOT MET"
      from = n - int(n / 3) + 1
      printf "  rounds %d to %d: %+.1f KB a round resident, %+.1f KB anonymous (anonymous from the anchor: %+.1f)\n",
             from, n, slope(r, from, n), slope(a, from, n), (a[n] - a[2]) / (n - 2)
    }'
fi
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
pids=()
fi
