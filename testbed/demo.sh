#!/usr/bin/env bash
# The demo: the stand-in server (native) on 127.0.0.1 and the stand-in hall under Wine, which
# writes the hall's files and starts dovi.exe with its command-line record, as far as the client
# exists today: connect, version check, the hall's enter data, the enter request, the main frame
# whose table view draws the engine's scene (saved as a screenshot), pushed notifications, then
# the hall closes the client's window and receives its exit report. Runs on an Xvfb of its own
# when there is no display, and shows what each side recorded.
set -u
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${DOVI_DEMO_BUILD:-$top/build/windows}
native=${DOVI_DEMO_NATIVE:-$top/build/native}
exe=$build/dovi.exe
hall=$build/testbed/dovi_standin_hall.exe
server=$native/testbed/dovi_standin_server
for f in "$exe" "$hall" "$server"; do
  [ -x "$f" ] || { echo "demo: $f is missing; run make native windows" >&2; exit 1; }
done

"$top/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
work=$build/demo
rm -rf "$work"
mkdir -p "$work/hall"
cp "$exe" "$work/hall/dovi.exe"
# The skin the build made (pictures, cursors, voices, effects) beside the client.
for part in skins sound; do [ -e "$build/$part" ] && ln -sfn "$(readlink -f "$build/$part")" "$work/hall/$part"; done
cp "$build/lqSkin.dll" "$work/hall/lqSkin.dll" 2>/dev/null
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  "$top/cmake/wine-fixture.sh" stop "$build" >/dev/null
}
trap cleanup EXIT
winpath() { echo "Z:$1" | tr '/' '\\'; }

"$server" --port-file "$work/port" --version 3.4 --log "$work/server.log" --max-seconds 60 \
  --notify-case chat,system,score &
server_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.02; done
port=$(cat "$work/port")
echo "demo: stand-in server on 127.0.0.1:$port; the hall starts dovi.exe under Wine"
DOVI_BUILD_DIR=$build "$top/cmake/wine-run.sh" "$hall" --dovi "$(winpath "$work/hall/dovi.exe")" \
  --record "$(winpath "$work/record.txt")" --hall-dir "$(winpath "$work/hall")" \
  --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|dovi|$port|0|0|0\"" --timeout 40 --close-after-enter 4000 &
hall_pid=$!
# The screen once the table has been entered: the main frame with the table view over the chat.
for _ in $(seq 200); do grep -q "enter-data sent" "$work/record.txt" 2>/dev/null && break; sleep 0.1; done
sleep 2
if [ -z "${DISPLAY:-}" ] && [ -f "$build/wine-state/display" ]; then
  shot_display=":$(cat "$build/wine-state/display")"
else
  shot_display=${DISPLAY:-}
fi
DISPLAY=$shot_display import -window root "$work/table-view.png" 2>/dev/null && echo "demo: screenshot $work/table-view.png"
wait $hall_pid
rc=$?
# The table scene with the shipped skin and a dealt table, in a window of its own.
scenehost=$build/dovi_scenehost.exe
if [ -x "$scenehost" ]; then
  echo "demo: the table scene with a dealt table (the shipped skin)"
  DOVI_BUILD_DIR=$build "$top/cmake/wine-run.sh" "$scenehost" --popup --seconds 2 --voice "碰三大.wav" \
    --screenshot "$(winpath "$work/table-scene.bmp")"
  convert "$work/table-scene.bmp" "$work/table-scene.png" 2>/dev/null && echo "demo: screenshot $work/table-scene.png"
fi
show() { [ -f "$1" ] && iconv -c -f GBK -t UTF-8 "$1" | tr -d '\r' | sed 's/^/  /'; }
echo "demo: the hall recorded:"; show "$work/record.txt"
echo "demo: the server logged:"; show "$work/server.log"
echo "demo: the client logged:"; show "$(ls "$work"/hall/Game*.log 2>/dev/null | head -n 1)"
exit $rc
