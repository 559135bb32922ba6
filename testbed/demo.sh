#!/usr/bin/env bash
# The demo: whole rounds at a table. The stand-in server (native, on 127.0.0.1) referees one table
# by the game's rules with three robot players; the stand-in hall under Wine starts dovi.exe as the
# fourth player (chair 2) with its command-line record, and a synthetic user sits at it: it presses
# the start key, leaves the plays to the client (a short clock: when it runs out the client plays
# for the user), takes screenshots (the whole window before the first round and during each, the
# table during each round and at each settlement box), clicks 继续 for the next round and, after
# the last, closes the client; the hall receives its exit report. The screenshots lie in
# build/windows/demo/shots/. Runs on an Xvfb of its own when there is no display, and shows what
# each side did.
#
# DOVI_DEMO_ROUNDS: how many rounds (default 2); DOVI_DEMO_SEED: which deals (default 11).
# DOVI_DEMO_ROUND: a round script instead (testbed/demo.round, testbed/gamescript/cases/*.round),
# played by the server's scripted mode; the user's actions then are DOVI_DEMO_ACTIONS (default
# testbed/demo.actions; {server} and {work} stand for the server's log and the demo's folder).
set -u
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${DOVI_DEMO_BUILD:-$top/build/windows}
native=${DOVI_DEMO_NATIVE:-$top/build/native}
exe=$build/dovi.exe
hall=$build/testbed/dovi_standin_hall.exe
user=$build/testbed/dovi_standin_user.exe
server=$native/testbed/dovi_standin_server
for f in "$exe" "$hall" "$user" "$server"; do
  [ -x "$f" ] || { echo "demo: $f is missing; run make native windows" >&2; exit 1; }
done
rounds=${DOVI_DEMO_ROUNDS:-2}
seed=${DOVI_DEMO_SEED:-11}
round=${DOVI_DEMO_ROUND:-}
actions=${DOVI_DEMO_ACTIONS:-$top/testbed/demo.actions}
case $rounds in '' | *[!0-9]* | 0) echo "demo: DOVI_DEMO_ROUNDS must be a number above 0" >&2; exit 2 ;; esac
case $seed in '' | *[!0-9]*) echo "demo: DOVI_DEMO_SEED must be a number" >&2; exit 2 ;; esac

"$top/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
work=$build/demo
rm -rf "$work"
mkdir -p "$work/hall" "$work/shots"
cp "$exe" "$work/hall/dovi.exe"
# The skin the build made (pictures, cursors, voices, effects) beside the client.
for part in skins sound; do [ -e "$build/$part" ] && ln -sfn "$(readlink -f "$build/$part")" "$work/hall/$part"; done
cp "$build/lqSkin.dll" "$work/hall/lqSkin.dll" 2>/dev/null
# The audio library as it ships, and the player's settings with sound effects on (the program's
# default is off). What the client plays is captured (cmake/alsa-capture.conf) in sound/.
cp "$build/bass.dll" "$work/hall/bass.dll" 2>/dev/null
printf '[GAMESET]\r\nSoundEffect=1\r\n' > "$work/hall/dovi.ini"
export DOVI_SOUND_CAPTURE=$work/sound/cap.wav
server_pid=
user_pid=
cleanup() {
  [ -n "$user_pid" ] && kill "$user_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  "$top/cmake/wine-fixture.sh" stop "$build" >/dev/null
}
trap cleanup EXIT
winpath() { echo "Z:$1" | tr '/' '\\'; }

if [ -n "$round" ]; then
  "$server" --port-file "$work/port" --version 3.4 --log "$work/server.log" --max-seconds 90 \
    --game-script "$round" &
  hall_seconds=80
else
  # The table's clock: 8 seconds to play, 6 to claim.
  printf '[throwwait]\n3=8\n[pgchwait]\n3=6\n' > "$work/rules.ini"
  "$server" --referee --robots 3 --seat 2 --room 12 --table 3 --games "$rounds" --seed "$seed" --pace 1200 \
    --think 700 --settings "$work/rules.ini" --version 3.4 --port-file "$work/port" --log "$work/server.log" \
    --summary "$work/summary.txt" --max-seconds $((120 + 150 * rounds)) &
  hall_seconds=$((90 + 150 * rounds))
fi
server_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.02; done
port=$(cat "$work/port")

if [ -n "$round" ]; then
  echo "demo: stand-in server on 127.0.0.1:$port plays $(basename "$round"); the hall starts dovi.exe under Wine"
  steps=$(cat "$actions")
else
  echo "demo: the referee and three robots on 127.0.0.1:$port; the hall starts dovi.exe under Wine for $rounds rounds"
  # The user's actions, one block a round, at the places of the table view in the desktop below.
  steps=$(
    echo "wait {client} entered the table within=30000"
    echo "sleep 1500"
    echo "frameshot {work}\\shots\\window.bmp"
    echo "key 32"
    for ((k = 1; k <= rounds; ++k)); do
      echo "wait {server} referee game $k banker within=60000"
      echo "sleep 9000"
      echo "shot {work}\\shots\\round-$k-play.bmp"
      echo "frameshot {work}\\shots\\round-$k-window.bmp"
      # Once the client plays for the user (the clock ran out), the next claim the user is
      # offered: the claim frame with the auto-play banner above it. A round without one goes on.
      echo "wait {client} 游戏已进入托管状态 times=$k maybe within=60000"
      echo "wait {server} referee offers chair 2 new maybe within=60000"
      echo "sleep 1500"
      echo "shot {work}\\shots\\round-$k-claim.bmp"
      echo "wait {server} referee game $k ends within=240000"
      echo "sleep 8000"
      echo "shot {work}\\shots\\round-$k-settled.bmp"
      if [ "$k" -lt "$rounds" ]; then
        echo "move 572 594"
        echo "sleep 300"
        echo "click 572 594"
      fi
    done
    echo "sleep 1000"
    echo "close"
  )
fi
steps=${steps//\{server\}/$(winpath "$work/server.log")}
steps=${steps//\{client\}/$(winpath "$work/hall/Game$(date +%Y%m%d).log")}
steps=${steps//\{work\}/$(winpath "$work")}
printf '%s\n' "$steps" > "$work/user.txt"
# The hall, the client and the user share a Wine desktop of 1024 x 768, the screen the user's
# actions are laid out for; the hall makes it, the user joins it a moment later.
desktop=(explorer "/desktop=dovidemo$$,1024x768")
(sleep 2; DOVI_BUILD_DIR=$build exec "$top/cmake/wine-run.sh" "${desktop[@]}" "$user" --actions "$(winpath "$work/user.txt")" \
  --record "$(winpath "$work/record.txt")" --log "$(winpath "$work/user.log")") >"$work/user.out" 2>&1 &
user_pid=$!
DOVI_BUILD_DIR=$build "$top/cmake/wine-run.sh" "${desktop[@]}" "$hall" --dovi "$(winpath "$work/hall/dovi.exe")" \
  --record "$(winpath "$work/record.txt")" --hall-dir "$(winpath "$work/hall")" \
  --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|dovi|$port|0|0|0\"" --timeout "$hall_seconds"
rc=$?
wait "$user_pid"
user_rc=$?
user_pid=
for shot in "$work"/*.bmp "$work"/shots/*.bmp; do
  [ -f "$shot" ] && convert "$shot" "${shot%.bmp}.png" 2>/dev/null && rm -f "$shot" && echo "demo: screenshot ${shot%.bmp}.png"
done
show() { [ -f "$1" ] && iconv -c -f GBK -t UTF-8 "$1" | tr -d '\r' | sed 's/^/  /'; }
# What the player heard: each effect and voice the client asked for, counted in the capture.
hear() {
  local log=$1
  [ -n "$log" ] && [ -x "$native/testbed/soundcheck/dovi_soundcheck" ] || return 0
  echo "demo: the sound the client played ($work/sound):"
  "$native/testbed/soundcheck/dovi_soundcheck" --log "$log" --captures "$work/sound" --resources "$build/skin/res"
}
echo "demo: the user did:"; show "$work/user.log"
echo "demo: the hall recorded:"; show "$work/record.txt"
client_log=$(ls "$work"/hall/Game*.log 2>/dev/null | head -n 1)
if [ -n "$round" ]; then
  echo "demo: the server logged:"; show "$work/server.log"
  echo "demo: the client logged:"; show "$client_log"
  hear "$client_log"
  if grep -q "script: done, 0 failed" "$work/server.log" && [ "$user_rc" -eq 0 ] && [ "$rc" -eq 0 ]; then
    echo "demo: the round was played to its settlement"
    exit 0
  fi
  echo "demo: the round did not go as scripted"
  exit 1
fi
echo "demo: the referee's games:"
show "$work/server.log" | grep -aE "referee (game|chair [0-9] (wins|claims|does not play)|summary)"
echo "demo: the client's settlements:"; show "$client_log" | grep -a "结算:"
hear "$client_log"
[ -s "$work/summary.txt" ] && echo "demo: $(cat "$work/summary.txt")"
played=$(grep -ac "referee game [0-9]* ends" "$work/server.log" 2>/dev/null)
if [ "$played" -eq "$rounds" ] && [ "$user_rc" -eq 0 ] && [ "$rc" -eq 0 ]; then
  echo "demo: $rounds rounds were played to their settlement"
  exit 0
fi
echo "demo: $played of $rounds rounds were played (user $user_rc, hall $rc)"
exit 1
