#!/usr/bin/env bash
# The demo: the stand-in server (native) on 127.0.0.1 and the stand-in hall under Wine, which
# writes the hall's files and starts dovi.exe with its command-line record, as far as the client
# exists today: connect, version check, the hall's enter data, the enter request, a pushed
# notification, then the hall closes the client's window and receives its exit report. Runs on
# an Xvfb of its own when there is no display, and shows what each side recorded.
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
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  "$top/cmake/wine-fixture.sh" stop "$build" >/dev/null
}
trap cleanup EXIT
winpath() { echo "Z:$1" | tr '/' '\\'; }

"$server" --port-file "$work/port" --version 3.4 --log "$work/server.log" --notify 211999 --max-seconds 60 &
server_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.02; done
port=$(cat "$work/port")
echo "demo: stand-in server on 127.0.0.1:$port; the hall starts dovi.exe under Wine"
DOVI_BUILD_DIR=$build "$top/cmake/wine-run.sh" "$hall" --dovi "$(winpath "$work/hall/dovi.exe")" \
  --record "$(winpath "$work/record.txt")" --hall-dir "$(winpath "$work/hall")" \
  --cmd "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|dovi|$port|0|0|0\"" --timeout 40 --close-after-enter 2000
rc=$?
show() { [ -f "$1" ] && iconv -f GBK -t UTF-8 "$1" | tr -d '\r' | sed 's/^/  /'; }
echo "demo: the hall recorded:"; show "$work/record.txt"
echo "demo: the server logged:"; show "$work/server.log"
echo "demo: the client logged:"; show "$(ls "$work"/hall/Game*.log 2>/dev/null | head -n 1)"
# The engine as the table view will drive it: its demo scene in a real window, with a screenshot.
enginehost=$build/testbed/enginehost/dovi_enginehost.exe
if [ -x "$enginehost" ]; then
  echo "demo: the engine's scene in a window (moving, fading and turning pictures)"
  DOVI_BUILD_DIR=$build "$top/cmake/wine-run.sh" "$enginehost" --seconds 4 --screenshot "$(winpath "$work/engine-scene.bmp")"
  if [ -f "$work/engine-scene.bmp" ]; then
    convert "$work/engine-scene.bmp" "$work/engine-scene.png" 2>/dev/null && echo "demo: screenshot $work/engine-scene.png"
  fi
fi
exit $rc
