#!/usr/bin/env bash
# The demo: the stand-in server (native) on 127.0.0.1 plays the server's side of a round from a
# script, the stand-in hall under Wine starts dovi.exe with its command-line record, and the
# synthetic user plays the client's side as a person would: the deal, a 碰 on the left player's
# card, a card played, then 胡 on the next card, and the settlement box with the points and the
# silver. Screenshots of the deal, the meld and the settlement box are saved beside the logs; then
# the user closes the client and the hall receives its exit report. Runs on an Xvfb of its own
# when there is no display, and shows what each side recorded.
#
# DOVI_DEMO_ROUND: another round script for the server (testbed/gamescript/cases/*.round); the
# user's actions then are DOVI_DEMO_ACTIONS (a file of stand-in user actions, with {server} and
# {work} standing for the server's log and the demo's folder).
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
round=${DOVI_DEMO_ROUND:-$top/testbed/demo.round}
actions=${DOVI_DEMO_ACTIONS:-$top/testbed/demo.actions}

"$top/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
work=$build/demo
rm -rf "$work"
mkdir -p "$work/hall"
cp "$exe" "$work/hall/dovi.exe"
# The skin the build made (pictures, cursors, voices, effects) beside the client.
for part in skins sound; do [ -e "$build/$part" ] && ln -sfn "$(readlink -f "$build/$part")" "$work/hall/$part"; done
cp "$build/lqSkin.dll" "$work/hall/lqSkin.dll" 2>/dev/null
server_pid=
user_pid=
cleanup() {
  [ -n "$user_pid" ] && kill "$user_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  "$top/cmake/wine-fixture.sh" stop "$build" >/dev/null
}
trap cleanup EXIT
winpath() { echo "Z:$1" | tr '/' '\\'; }

"$server" --port-file "$work/port" --version 3.4 --log "$work/server.log" --max-seconds 90 \
  --game-script "$round" &
server_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.02; done
port=$(cat "$work/port")
echo "demo: stand-in server on 127.0.0.1:$port plays $(basename "$round"); the hall starts dovi.exe under Wine"

steps=$(cat "$actions")
steps=${steps//\{server\}/$(winpath "$work/server.log")}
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
  --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|dovi|$port|0|0|0\"" --timeout 80
rc=$?
wait "$user_pid"
user_rc=$?
user_pid=
for shot in "$work"/*.bmp; do
  [ -f "$shot" ] && convert "$shot" "${shot%.bmp}.png" 2>/dev/null && echo "demo: screenshot ${shot%.bmp}.png"
done
show() { [ -f "$1" ] && iconv -c -f GBK -t UTF-8 "$1" | tr -d '\r' | sed 's/^/  /'; }
echo "demo: the user did:"; show "$work/user.log"
echo "demo: the hall recorded:"; show "$work/record.txt"
echo "demo: the server logged:"; show "$work/server.log"
echo "demo: the client logged:"; show "$(ls "$work"/hall/Game*.log 2>/dev/null | head -n 1)"
if grep -q "script: done, 0 failed" "$work/server.log" && [ "$user_rc" -eq 0 ] && [ "$rc" -eq 0 ]; then
  echo "demo: the round was played to its settlement"
  exit 0
fi
echo "demo: the round did not go as scripted"
exit 1
