#!/usr/bin/env bash
# One end-to-end case: the stand-in server (native) on 127.0.0.1, the stand-in hall (under Wine)
# that writes the hall's files and starts dovi.exe with a command-line record, then checks of the
# hall's record, the server's log and the client's daily log.
# Usage: run-e2e.sh <native build> <windows build> <case>
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
native=$1
build=$2
case=$3
server_bin=$native/testbed/dovi_standin_server
hall_exe=$build/testbed/dovi_standin_hall.exe
dovi_exe=$build/dovi.exe
for f in "$server_bin" "$hall_exe" "$dovi_exe"; do
  [ -x "$f" ] || { echo "missing $f (build the native build first: DOVI_NATIVE_BUILD)"; exit 1; }
done
export DOVI_BUILD_DIR=$build
work=$build/e2e-work/$case
rm -rf "$work"
hall_key=00112233445566778899aabbccddeeff
packet_key=ffeeddccbbaa99887766554433221100
winpath() { echo "Z:$1" | tr '/' '\\'; }
# The programs run with the heap's checks: a block freed twice is reported, and a pointer followed
# out of a freed block faults at once (freed blocks are filled), where unchecked either corrupts the
# heap and shows, if at all, as a fault in a later free, often at the program's end.
export DOVI_WINEDEBUG=${DOVI_WINEDEBUG:--all,warn+heap}

# prepare_hall: the hall's folder of $work with the client, its skin library, the stand-in
# browser and the settings (keys, the platform's web site and hosts, the browser).
prepare_hall() {
  mkdir -p "$work/hall"
  cp "$dovi_exe" "$work/hall/dovi.exe"
  cp "$build/lqSkin.dll" "$work/hall/lqSkin.dll"
  cp "$build/bass.dll" "$work/hall/bass.dll"
  # The table's pictures and voices, beside the program as they are shipped.
  local d
  for d in skins sound; do [ -e "$build/$d" ] && ln -sfn "$(readlink -f "$build/$d")" "$work/hall/$d"; done
  cp "$build/testbed/dovi_standin_browser.exe" "$work/hall/browser.exe"
  cat > "$work/hall/dovi.ini" <<INI
[SECURITY]
HallKey=$hall_key
PacketKey=$packet_key
[WEB]
Site=http://www.platform.example/
SignHosts=results.example
Browser=$(winpath "$work/hall/browser.exe")
INI
}
prepare_hall

source "$root/tests/lib/proxies.sh"
trap stop_started EXIT

# start_server <args...>: the server on a free port (playing the game script, when one was given);
# $port holds it.
start_server() {
  "$server_bin" --port-file "$work/port" --key "$packet_key" --log "$work/server.log" --max-seconds 900 \
    "${game_args[@]}" "$@" &
  game_args=()
  pids+=($!)
  # Until the server has its port, or has ended; the limit only catches a hang.
  local waited=0
  until [ -s "$work/port" ] || ! kill -0 "${pids[-1]}" 2>/dev/null || [ "$waited" -ge 6000 ]; do
    sleep 0.02
    waited=$((waited + 1))
  done
  port=$(cat "$work/port")
}

# run_hall <record> [hall options...]; with $desktop set (WxH) the hall and the client run in a
# Wine desktop of that screen size of their own. The hall's time-out only catches a hang: the
# seconds a case gives (what it takes on an idle machine, with room) count five times over, so
# that a loaded machine is never taken for a hung client.
run_hall() {
  local record=$1
  shift
  local in_desktop=() args=() next_is_timeout=0 a
  [ -n "${desktop:-}" ] && in_desktop=(explorer "/desktop=dovi$$,$desktop")
  for a in "$@"; do
    if [ "$next_is_timeout" = 1 ]; then args+=("$((a * 5))"); next_is_timeout=0
    else args+=("$a"); [ "$a" = --timeout ] && next_is_timeout=1; fi
  done
  "$root/cmake/wine-run.sh" "${in_desktop[@]}" "$hall_exe" --dovi "$(winpath "$work/hall/dovi.exe")" \
    --record "$(winpath "$work/record.txt")" --hall-dir "$(winpath "$work/hall")" --hall-key "$hall_key" \
    --cmd "$record" --timeout 200 "${args[@]}" >"$work/hall.out" 2>&1
  hall_rc=$?
  if grep -qE '^[0-9a-f]+:(err|warn):heap:' "$work/hall.out"; then
    echo "FAILED: the heap's checks found a fault:"; grep -E ':(err|warn):heap:' "$work/hall.out" | head -n 5
    failures=$((failures + 1))
  fi
  # Wine keeps the last desktop's size as the default desktop's screen: the windows of later
  # tests would get a smaller screen.
  if [ -n "${desktop:-}" ]; then
    "$root/cmake/wine-run.sh" "$hall_exe" --reset-display >/dev/null 2>&1 || { echo "FAILED: the default desktop's screen size was not restored"; failures=$((failures + 1)); }
  fi
  cat "$work/hall.out"
}

failures=0
text_of() { [ -f "$1" ] && iconv -c -f GBK -t UTF-8 "$1" | tr -d '\r' || true; }
expect() {  # expect <file> <fixed text>
  if text_of "$1" | grep -qF -- "$2"; then echo "ok: $(basename "$1") has: $2"
  else echo "FAILED: $(basename "$1") lacks: $2"; failures=$((failures + 1)); fi
}
expect_not() {
  if text_of "$1" | grep -qF -- "$2"; then echo "FAILED: $(basename "$1") has: $2"; failures=$((failures + 1))
  else echo "ok: $(basename "$1") has no: $2"; fi
}
client_log() { ls "$work"/hall/Game*.log 2>/dev/null | head -n 1; }
# sound_on: the player's settings turn sound effects on, and what the client plays is captured in
# $work/sound (cmake/alsa-capture.conf).
sound_on() {
  printf '[GAMESET]\nSoundEffect=1\n' >> "$work/hall/dovi.ini"
  export DOVI_SOUND_CAPTURE=$work/sound/cap.wav
}
# expect_heard <sound>... [-- <sound> <sound>]: every effect and voice the client's log asked for
# is in the capture (testbed/soundcheck), these among them, each as often as asked; the two after
# "--" began within 300 ms of each other, so that both played at once.
expect_heard() {
  local report name together=()
  report=$("$native/testbed/soundcheck/dovi_soundcheck" --log "$(client_log)" --captures "$work/sound" \
    --resources "$build/skin/res" --list)
  local rc=$?
  printf '%s\n' "$report" | grep -v '^ *[0-9.]* s ' | sed 's/^/  /'
  if [ "$rc" -eq 0 ]; then echo "ok: every sound asked for was heard"
  else echo "FAILED: the sound check says $rc"; failures=$((failures + 1)); fi
  while [ $# -gt 0 ]; do
    name=$1
    shift
    if [ "$name" = "--" ]; then together=("$@"); break; fi
    # A sound that the output broke with a moment of silence is heard all the same (the line
    # then ends with how many of its copies had a dropout).
    if printf '%s\n' "$report" | grep -qE "asked +([0-9]+), heard +\1: .*$name( +\([0-9]+ with a dropout\))?\$"; then
      echo "ok: heard $name as often as asked"
    else echo "FAILED: $name not heard as often as asked"; failures=$((failures + 1)); fi
  done
  [ ${#together[@]} -eq 2 ] || return 0
  if printf '%s\n' "$report" | awk -v a="${together[0]}" -v b="${together[1]}" '
      $2 == "s" && index($3, a) { ta[++na] = $1 }
      $2 == "s" && index($3, b) { tb[++nb] = $1 }
      END { for (i = 1; i <= na; ++i) for (j = 1; j <= nb; ++j) if (ta[i] - tb[j] < 0.3 && tb[j] - ta[i] < 0.3) exit 0; exit 1 }'
  then echo "ok: ${together[0]} and ${together[1]} played at once"
  else echo "FAILED: ${together[0]} and ${together[1]} did not play at once"; failures=$((failures + 1)); fi
}

# Proxies for the proxy cases (the real ones: danted for SOCKS4/5, tinyproxy for HTTP CONNECT).
start_socks4a() {  # start_socks4a <port> [name=address...]: the test's own SOCKS4/4A proxy
  python3 "$here/socks4a-proxy.py" "$1" "$work/socks4a.log" "${@:2}" >"$work/socks4a.out" 2>&1 </dev/null &
  pids+=($!)
  wait_port "$1" || { echo "the SOCKS4A proxy did not start"; cat "$work/socks4a.out"; exit 1; }
}

expect_entered() {
  local log
  log=$(client_log)
  expect "$work/server.log" "greeting Hello! Deve Zavaziv. len 21 ok"
  expect "$work/server.log" "version answered 3.4"
  expect "$work/server.log" "enter ok result 200500"
  expect_not "$work/server.log" "mismatch"
  expect "$work/server.log" "leave user 1001 chair 2 other 0"
  expect "$work/record.txt" "wait-text 正在连接游戏服务器......"
  expect "$work/record.txt" "msg 0x9105 frame"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect "$work/record.txt" "user 1001 table 3 chair 2 reqmajor 0 looker 0 ingame 0 game 7 reqminor 0"
  expect "$work/record.txt" "exited code 0"
  expect "$log" "version 3.4 accepted"
  expect "$log" "entered the table"
}


# The client ended by itself, with no crash: its exit code, no crash report of Wine in the output.
expect_clean_end() {
  expect "$work/record.txt" "exited code 0"
  expect_not "$work/record.txt" "timeout: terminating the client"
  for text in "Unhandled exception" "unhandled exception" "page fault" "Unhandled page fault" "wine: Call from"; do
    if grep -qF -- "$text" "$work/hall.out" 2>/dev/null; then
      echo "FAILED: output has: $text"; failures=$((failures + 1))
    fi
  done
}
# Ends a sub-case: its processes stopped, its logs shown when it failed.
sub_failures=0
end_sub() {
  stop_started; pids=()
  if [ "$failures" -ne "$sub_failures" ]; then
    echo "--- hall record"; text_of "$work/record.txt"
    echo "--- server log"; text_of "$work/server.log"
    echo "--- client log"; text_of "$(client_log)"
  fi
  sub_failures=$failures
}
# One hostile sub-case in a fresh work folder of its own.
sub_case() {
  work=$base/$1
  rm -rf "$work"
  prepare_hall
  echo "--- $1"
}

game_args=()
# game_script: the server's side of the game (the scripted game mode) from standard input; the
# next start_server plays it.
game_script() {
  cat > "$work/game.round"
  game_args=(--game-script "$work/game.round")
}
# table_store <field=value...>: the enter reply carries a game in progress with those fields.
table_store() {
  game_script <<<"$(printf 'store table\n  %s\nend\nenter store=table\n' "$*")"
}
expect_script_passed() {
  expect "$work/server.log" "script: done, 0 failed"
  expect_not "$work/server.log" "script: FAILED"
}
# drive_game <timeout>: the server plays the game script while the game driver plays its script
# (standard input); both must end well.
drive_game() {
  start_server --version 3.4
  use_driver
  run_hall "$(player_cmd)" --timeout "$1"
  expect_clean_end
  expect_script_passed
}
# use_driver: the game driver in place of dovi.exe, with the script on standard input.
use_driver() {
  cp "$build/testbed/gamedriver/dovi_gamedriver.exe" "$work/hall/dovi.exe"
  iconv -f UTF-8 -t GBK > "$work/hall/gamedriver.txt"
}
# play_round <hall timeout> [hall options]: the server plays $work/game.round, dovi.exe plays the client's side and
# the synthetic user acts on its table view from standard input ({server}: the server's log,
# {client}: the client's log, {work}: the work folder, all as Windows paths).
play_round() {
  game_args=(--game-script "$work/game.round")
  start_server --version 3.4
  user_round "$@"
  expect_script_passed
}
# user_round <hall timeout> [hall options]: the server already started, dovi.exe plays against it and the
# synthetic user acts from standard input as in play_round.
user_round() {
  local actions
  actions=$(cat)
  actions=${actions//\{server\}/$(winpath "$work/server.log")}
  actions=${actions//\{client\}/$(winpath "$work/hall/Game$(date +%Y%m%d).log")}
  actions=${actions//\{work\}/$(winpath "$work")}
  # A wait's limit only catches a hang, as the hall's time-out does: five times over.
  actions=$(printf '%s\n' "$actions" | awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^within=[0-9]+$/) $i = "within=" substr($i, 8) * 5; print }')
  printf '%s\n' "$actions" > "$work/user.txt"
  # The hall, the client and the user share a Wine desktop of 1024 x 768, the screen the actions'
  # places are laid out for; the hall makes it, the user joins it a moment later.
  (sleep 2; exec "$root/cmake/wine-run.sh" explorer "/desktop=dovi$$,1024x768" "$build/testbed/dovi_standin_user.exe" \
    --actions "$(winpath "$work/user.txt")" --record "$(winpath "$work/record.txt")" \
    --log "$(winpath "$work/user.log")") >"$work/user.out" 2>&1 &
  pids+=($!)
  desktop=1024x768 run_hall "$(player_cmd)" --timeout "$@"
  expect "$work/user.log" "actions done"
  expect_clean_end
}
# check_shot <deal|settled|meld> <bmp> [x y]: a screenshot of the table view shows what it should
# (tests/e2e/check-round.py).
check_shot() {
  if PYTHONPATH=$here PYTHONDONTWRITEBYTECODE=1 python3 "$here/check-round.py" "$@"; then echo "ok: $(basename "$2") shows the $1"
  else echo "FAILED: $(basename "$2") does not show the $1"; failures=$((failures + 1)); fi
}
player_cmd() { echo "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""; }
looker_cmd() { echo "\"7|127.0.0.1|12|{hall}|5|1001|3|2|1|0|T|$port|0|0|0\""; }
count_is() {  # count_is <file> <fixed text> <count>
  local got
  got=$(text_of "$1" | grep -cF -- "$2")
  if [ "$got" -eq "$3" ]; then echo "ok: $(basename "$1") has $3 of: $2"
  else echo "FAILED: $(basename "$1") has $got, not $3, of: $2"; failures=$((failures + 1)); fi
}

# attack_close <kind>: how the hall closes the client after a hostile server's attack of that
# kind, in $close: not at all when the attack breaks the stream (the client ends by itself), once
# the client has logged what the attack ends with, or (an unfinished notification never ends)
# a second after the enter data.
attack_close() {
  case $1 in
  random|huge-length|bad-crc|stray-reply|wrong-reply) close=() ;;
  short-record) close=(--close-after-enter 0 --close-after-log "undecodable message from the peer dropped") ;;
  burst) close=(--close-after-enter 0 --close-after-log "of 64 bytes to OnChat") ;;
  trickle) close=(--close-after-enter 0 --close-after-log "notification 211004 of 24 bytes") ;;
  *) close=(--close-after-enter 1000) ;;
  esac
}
# notices_logged <count>: a burst of <count> notifications of codes no handler takes is in the
# client's log, none lost and the log bounded: its first lines each, the rest counted in one line
# per window of the log's budget.
notices_logged() {
  local log lines held
  log=$(client_log)
  lines=$(text_of "$log" | grep -c "notification [0-9-]* of [0-9]* bytes$")
  held=$(text_of "$log" | sed -n 's/.* \([0-9]*\) more notifications of codes no handler takes within .*/\1/p' | awk '{n += $1} END {print n + 0}')
  if [ $((lines + held)) -eq "$1" ] && [ "$lines" -le 20 ]; then echo "ok: $1 notifications: $lines logged, $held counted"
  else echo "FAILED: $1 notifications: $lines logged, $held counted"; failures=$((failures + 1)); fi
}

enter_fields=user=1001,game=7,room=12,table=3,chair=2,looker=0,enter=77,size=108,machine=1,param=0,status=0
case $case in
direct)
  # A title whose double-byte characters end in '|' and '\' must not shift the port field.
  title=$(printf '\x81\x7c\x81\x5c\xb0\x7c' | iconv -f GBK -t UTF-8)
  start_server --version 3.4 --expect-enter "$enter_fields" --notify 211999
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|$title|$port|0|0|0\"" --close-after-enter 800
  expect_entered
  expect "$(client_log)" "notification 211999 of 8 bytes"
  ;;
unquoted)
  start_server --version 3.4 --expect-enter "$enter_fields"
  run_hall "7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0" --close-after-enter 300
  expect_entered
  ;;
old_major)
  start_server --version 4.0
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""
  expect "$work/record.txt" "wait-text 您的游戏程序太旧了,必须下载新的程序才能玩游戏。"
  expect "$work/record.txt" "exit-report type 2 frame 0 user 1001 table 3 chair 2 reqmajor 4 looker 0 ingame 0 game 7 reqminor 0"
  expect_not "$work/record.txt" "msg 0x9105"
  ;;
old_minor)
  start_server --version 3.5
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""
  expect "$work/record.txt" "wait-text 您的游戏程序需要更新。"
  expect "$work/record.txt" "reqmajor 0 looker 0 ingame 0 game 7 reqminor 5"
  ;;
server_newer_busy)
  start_server --version 3.3
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""
  expect "$work/record.txt" "wait-text 服务正在更新中，请稍候再试。"
  expect "$work/record.txt" "reqmajor 0 looker 0 ingame 0 game 7 reqminor 0"
  ;;
server_down)
  port=$(free_port)
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""
  expect "$work/record.txt" "wait-text 无法连接游戏服务器，请稍后再试。"
  expect "$work/record.txt" "exit-report type 2 frame 0 user 1001"
  ;;
proxy_down)
  port=$(free_port)
  proxy=$(free_port)
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --proxy "1,3,127.0.0.1,$proxy,,"
  expect "$work/record.txt" "wait-text 无法连接代理服务器【127.0.0.1】，请检查设置是否正确。"
  expect "$work/record.txt" "exit-report type 2 frame 0 user 1001"
  ;;
proxy_socks4|proxy_socks5|proxy_http|proxy_http_auth)
  start_server --version 3.4 --expect-enter "$enter_fields"
  proxy=$(free_port)
  case $case in
  proxy_socks4) kind=1; start_dante danted "$proxy" none ;;
  proxy_socks5) kind=3; start_dante danted "$proxy" none ;;
  proxy_http) kind=4; start_tinyproxy "$proxy" "ConnectPort $port" ;;
  proxy_http_auth) kind=4; user=dovi; pass=$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')
    start_tinyproxy "$proxy" "ConnectPort $port
BasicAuth $user $pass" ;;
  esac
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --proxy "1,$kind,127.0.0.1,$proxy,${user:-},${pass:-}" \
    --close-after-enter 300
  expect_entered
  expect "$(client_log)" "through proxy kind $kind at 127.0.0.1:$proxy"
  ;;
proxy_socks4a)
  # The server has a name that only the proxy can resolve: the client leaves it to the proxy.
  start_server --version 3.4 --expect-enter "$enter_fields"
  proxy=$(free_port)
  start_socks4a "$proxy" dovi-server.invalid=127.0.0.1
  run_hall "\"7|dovi-server.invalid|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --proxy "1,2,127.0.0.1,$proxy,," \
    --close-after-enter 300
  expect_entered
  expect "$(client_log)" "through proxy kind 2 at 127.0.0.1:$proxy"
  expect "$work/socks4a.log" "connect dovi-server.invalid:$port by name"
  ;;
enter_refused)
  # The text stays three seconds, with the window alive, then the close path leaves and reports.
  start_server --version 3.4 --enter-result 210078
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""
  expect "$work/record.txt" "wait-text 进入游戏失败，请重新开始。"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect "$work/server.log" "leave user 1001 chair 2 other 0"
  expect_not "$(client_log)" "the table view's engine runs"
  ;;
looker)
  start_server --version 3.4 --expect-enter user=1001,game=7,room=12,table=3,chair=2,looker=1,enter=77,size=108
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|1|0|T|$port|0|0|0\"" --close-after-enter 300
  expect "$work/server.log" "enter ok result 200500"
  expect_not "$work/server.log" "mismatch"
  expect "$(client_log)" "entered the table (resuming 0)"
  expect "$work/record.txt" "user 1001 table 3 chair 2 reqmajor 0 looker 1 ingame 0 game 7 reqminor 0"
  ;;
short_cmdline)
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2\""
  expect "$work/record.txt" "box 该程序必须从游戏大厅中启动,是否启动游戏大厅？"
  expect "$work/record.txt" "exited code 0"
  expect_not "$work/record.txt" "exit-report"
  ;;
server_closes)
  start_server --version 3.4 --close-after-enter
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""
  expect "$(client_log)" "与服务器连接断开。"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect "$work/record.txt" "exited code 0"
  ;;
server_closes_waiting)
  # The server closes instead of answering the version check: the client's wait ends at once
  # (not after the check's 15 s) and the check fails as against a busy server.
  start_server --close-at-version
  started=$(date +%s)
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\""
  took=$(( $(date +%s) - started ))
  expect "$work/server.log" "instead of the version answer"
  expect "$(client_log)" "version check failed: 服务器繁忙，请稍候再试。"
  expect "$work/record.txt" "wait-text 服务器繁忙，请稍候再试。"
  expect "$work/record.txt" "exited code 0"
  if [ "$took" -lt 12 ]; then echo "ok: the client ended after $took s"
  else echo "FAILED: the client took $took s to end"; failures=$((failures + 1)); fi
  ;;
hall_gone)
  start_server --version 3.4
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --quit-after-enter 200
  expect "$(client_log)" "the hall window is gone: quitting"
  # The windows (and the table's engine with them) go before the process ends: left to the end,
  # the engine gave back animation frames that the resources had already freed.
  expect "$(client_log)" "the main window is still open: closed before the end"
  expect "$work/record.txt" "exited code 0"
  ;;
bad_enter_data)
  # Counts past the block: the client drops the enter data and sends no enter request.
  start_server --version 3.4
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --players 40 --close-after-enter 500
  expect "$(client_log)" "dropped: shorter than its records or counts out of range"
  expect_not "$work/server.log" "request 200110"
  expect "$work/record.txt" "exit-report type 2 frame"
  ;;
wrong_hall_key)
  start_server --version 3.4
  hall_key=0f0e0d0c0b0a09080706050403020100
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --close-after-enter 500
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_not "$work/server.log" "request 200110"
  ;;
hostile_server_breaks)
  # Bad frames after the enter reply: the connection is dropped with a log line, the client takes
  # its disconnect path and reports its exit to the hall by itself.
  base=$work
  for sub in random:7 random:8 random:9 huge-length:7 bad-crc:7 bad-crc:8 stray-reply:7 wrong-reply:7; do
    kind=${sub%%:*}; seed=${sub#*:}
    sub_case "$kind-$seed"
    start_server --version 3.4 --hostile "$kind" --seed $seed
    run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --timeout 20
    expect "$work/server.log" "hostile $kind seed $seed after enter"
    expect "$(client_log)" "entered the table"
    expect "$(client_log)" "broken frame stream from the peer: error notice posted"
    expect "$(client_log)" "与服务器连接断开。"
    expect "$work/record.txt" "exit-report type 2 frame"
    expect_clean_end
    end_sub
  done
  ;;
hostile_server_early)
  # Bad frames while the client waits for the version reply or has just had it.
  base=$work
  for sub in random:greeting bad-crc:version burst:greeting; do
    kind=${sub%%:*}; after=${sub#*:}
    sub_case "$kind-$after"
    start_server --version 3.4 --hostile "$kind" --hostile-after "$after" --seed 5 --hostile-count 30
    attack_close "$kind"
    run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --timeout 30 "${close[@]}"
    expect "$work/server.log" "hostile $kind seed 5 after $after"
    expect "$work/record.txt" "exit-report type 2 frame"
    expect_clean_end
    if [ "$kind" = burst ]; then
      # Notifications before the table frame exists are kept for it, none lost.
      expect "$(client_log)" "entered the table"
      notices_logged 30
    else
      # The error notice of the broken stream reaches the frame once it exists: the disconnect path;
      # a stream broken before the version reply fails the check as against a busy server.
      expect "$(client_log)" "broken frame stream from the peer: error notice posted"
      if text_of "$(client_log)" | grep -qF "version check failed: 服务器繁忙，请稍候再试。"; then
        echo "ok: the version check failed as against a busy server"
      else expect "$(client_log)" "与服务器连接断开。"; fi
      expect_not "$work/server.log" "request 200110"
    fi
    end_sub
  done
  ;;
hostile_hall_copydata)
  # Bad copy-data blocks before the real enter data: each dropped with a log line, then the client
  # enters with the real block and leaves cleanly.
  start_server --version 3.4 --expect-enter "$enter_fields"
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --hostile-copydata 3 --close-after-enter 800
  expect_entered
  expect_clean_end
  expect "$work/record.txt" "hostile copydata type 1 size 1000000 delivered"
  for n in 0 1 15 17 620; do expect "$(client_log)" "copy-data type 1 of $n bytes dropped"; done
  expect "$(client_log)" "enter data of 1000000 bytes dropped: shorter than its records or counts out of range"
  expect "$(client_log)" "copy-data type 99 of "
  expect "$(client_log)" "from window 00000000 dropped: not the hall"
  expect "$(client_log)" "dropped: not the hall"
  expect "$(client_log)" "hall block type 7 of 1632 bytes"
  expect "$work/record.txt" "hostile copydata type 14 size 272 delivered"
  expect "$(client_log)" "copy-data type 14 of 0 bytes dropped"
  expect "$(client_log)" "sign answer for an unknown or finished query dropped"
  enters=$(grep -c "request 200110" "$work/server.log")
  if [ "$enters" -eq 1 ]; then echo "ok: one enter request"; else echo "FAILED: $enters enter requests"; failures=$((failures + 1)); fi
  ;;
hostile_hall_posts)
  # Private messages with made-up pointers to the frame, the communication thread and the wait
  # dialog before the enter data: none is followed, the client enters once, still gets the
  # server's notification and leaves cleanly.
  start_server --version 3.4 --expect-enter "$enter_fields" --notify 211999
  run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --hostile-posts --close-after-enter 800
  expect_entered
  expect_clean_end
  expect "$work/record.txt" "thread found"
  expect "$work/record.txt" "hostile posts done"
  expect "$(client_log)" "notification message not from the communication thread dropped"
  expect "$(client_log)" "notification message not from the connection dropped"
  expect "$(client_log)" "wait text message with a foreign block dropped"
  expect "$(client_log)" "skin path message with a foreign block dropped"
  expect "$(client_log)" "skin menu message with a foreign rectangle dropped"
  expect "$(client_log)" "notification 211999 of 8 bytes"
  expect "$(client_log)" "frame registration for a window that is not the frame dropped"
  expect "$(client_log)" "stop message not from the application dropped"
  expect "$(client_log)" "enter step message out of turn dropped"
  enters=$(grep -c "request 200110" "$work/server.log")
  if [ "$enters" -eq 1 ]; then echo "ok: one enter request"; else echo "FAILED: $enters enter requests"; failures=$((failures + 1)); fi
  ;;
hostile_server_sweep)
  # Every stream attack at the other points of the start-up: the client ends by itself, reports
  # its exit to the hall and does not crash. (Replies are left out: a reply while the version
  # check waits ends that check by its time-out.)
  base=$work
  for after in greeting version; do
    for kind in random huge-length bad-crc short-record unfinished burst trickle; do
      sub_case "$kind-$after"
      start_server --version 3.4 --hostile "$kind" --hostile-after "$after" --seed 13 --hostile-count 10
      attack_close "$kind"
      run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --timeout 30 "${close[@]}"
      expect "$work/server.log" "hostile $kind seed 13 after $after"
      expect "$work/record.txt" "exit-report type 2 frame"
      expect_clean_end
      case $kind in
      random|huge-length|bad-crc)
        # Broken before the version reply, the check fails as against a busy server; broken
        # later, the disconnect path says the connection is gone.
        if text_of "$(client_log)" | grep -qF "version check failed: 服务器繁忙，请稍候再试。"; then
          echo "ok: the version check failed as against a busy server"
        else expect "$(client_log)" "与服务器连接断开。"; fi ;;
      short-record) expect "$(client_log)" "undecodable message from the peer dropped" ;;
      trickle) expect "$(client_log)" "notification 211004 of 24 bytes" ;;
      burst) notices_logged 10 ;;
      esac
      end_sub
    done
  done
  ;;
hostile_server_waiting)
  # Bad answers to a request the client waits for (the game-running test while it leaves): the
  # stream error is logged, the wait ends (at once when the stream broke, by the request's
  # time-out for a reply of the wrong sequence) and the client still leaves and reports its exit.
  base=$work
  for kind in wrong-reply bad-crc; do
    sub_case "$kind"
    start_server --version 3.4 --hostile "$kind" --hostile-after running --seed 3
    run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --timeout 20 --close-after-enter 300
    expect "$work/server.log" "hostile $kind seed 3 after running"
    expect "$(client_log)" "entered the table"
    expect "$(client_log)" "broken frame stream from the peer: error notice posted"
    expect "$work/record.txt" "exit-report type 2 frame"
    expect_clean_end
    end_sub
  done
  ;;
hostile_server_carries_on)
  # Input that the client drops or waits out: it stays at the table and still leaves it cleanly
  # when the hall closes it.
  base=$work
  for kind in short-record unfinished burst trickle; do
    sub_case "$kind"
    count=20; [ "$kind" = burst ] && count=2000
    start_server --version 3.4 --hostile "$kind" --seed 11 --hostile-count $count
    attack_close "$kind"
    run_hall "\"7|127.0.0.1|12|{hall}|5|1001|3|2|0|0|T|$port|0|0|0\"" --timeout 30 "${close[@]}"
    expect "$work/server.log" "hostile $kind seed 11 after enter"
    expect "$(client_log)" "entered the table"
    expect_not "$(client_log)" "与服务器连接断开。"
    expect "$work/server.log" "leave user 1001 chair 2 other 0"
    expect "$work/record.txt" "exit-report type 2 frame"
    expect_clean_end
    case $kind in
    short-record) expect "$(client_log)" "undecodable message from the peer dropped" ;;
    trickle) expect "$(client_log)" "notification 211004 of 24 bytes" ;;
    burst)
      # A flood keeps the log bounded: its first lines, then a count.
      notices_logged 2000
      expect "$(client_log)" "more notifications of codes no handler takes within 10 s were not logged" ;;
    esac
    end_sub
  done
  ;;
game_requests)
  # Every request of the game through the game's own request path: the record as the server's
  # script checks it (each field, its length, whether it waits), the time-out, and what each sender
  # makes of the answer.
  game_script <<'SCRIPT'
expect 221080 user=1001 chair=2 actfor=0 owntable=3 ownchair=2 ownuser=1001 own=1 count=1 card=47 bytes=108 wants=1
expect 221080 user=9001 chair=3 actfor=1 owntable=3 ownchair=2 ownuser=1001 own=0 count=0 bytes=104 wants=1
expect 221080 user=1001 chair=2 own=1 count=1 card=12 bytes=108 wants=0
expect 229000 user=1001 chair=2 zero=0 owntable=3 ownchair=2 ownuser=1001 bytes=96 wants=1
expect 229000 user=9001 chair=3 owntable=3 ownchair=2 ownuser=1001 bytes=96 wants=1
expect 229000 user=9001 chair=3 bytes=96 wants=0
expect 229005 user=1001 chair=2 from=1 card=33 bytes=40 wants=0
expect 229025 from=1 card=33 own=3,13,-1 bytes=64 wants=1 reply=210050
expect 229030 from=1 card=33 own=31,32,33 second=34,35,36 third=-1,-1,-1 extra=1 bytes=88 reply=1010
expect 229045 from=1 card=33 own=3,13,23 bytes=64 reply=210050
expect 229080 from=1 card=33 natural=0 bytes=48
expect 229080 from=2 card=-1 natural=32768 bytes=48 reply=1010
expect 221050 user=1001 chair=2 bytes=32 wants=0
expect 221052 looker=7001 allow=1 bytes=40 wants=0
expect 400006 user=1001 chair=2 reason="我有急事" bytes=80 wants=0
expect 400007 asker=9001 answer=0 bytes=40 wants=0
expect 229510 target=-1 game=7 sub=19840335 waits=0 bytes=40 wants=0
expect 229510 target=-1 sub=19840340 waits=1 @38=-1 bytes=44 wants=1
expect 229500 target=-2 sub=19840327 waits=0 @38=1 bytes=44 wants=0
expect 229510 sub=19840340 bytes=552 wants=0
SCRIPT
  drive_game 30 <<'SCRIPT'
discard 47
discard-for 3
post-discard 12
turn-pass
turn-pass 3
post-turn-pass 3
pass 1 33
peng 1 33 3 13
chi 1 33 31 32 33 34 35 36 -1 -1 -1
chi 1 33 30 31 32 -1 -1 -1 -1 -1 -1
claim 1 33 3 13 23
hu 1 33 0
hu 2 -1 32768
view-cards
view-answer 7001 1
leave-request 我有急事
leave-answer 9001 0
signal-all 19840335
signal-all 19840340 -1 1
signal-chair -2 19840327 1
signal-big
wait 300
close
SCRIPT
  log=$(client_log)
  # What each sender returns.
  expect "$log" "driver: discard 47 -> 10 result 10"
  expect "$log" "driver: discard-for 3 -> 10 result 10"
  expect "$log" "driver: post-discard 12 -> 1 result"
  expect "$log" "driver: turn-pass -> 1 result"
  expect "$log" "driver: post-turn-pass 3 -> 1"
  expect "$log" "driver: pass 1 33 -> 1"
  expect "$log" "driver: peng 1 33 3 13 -> 1 result 210050"
  expect "$log" "driver: chi 1 33 31 32 33 34 35 36 -1 -1 -1 -> 0 result 1010"
  # A first group without the card in play is no request: nothing is sent.
  expect "$log" "driver: chi 1 33 30 31 32 -1 -1 -1 -1 -1 -1 -> 0 result 10100"
  count_is "$work/server.log" "script: request 229030 of" 1
  expect "$log" "driver: claim 1 33 3 13 23 -> 0 result 210050"
  expect "$log" "driver: hu 1 33 0 -> 10 result 10"
  expect "$log" "driver: hu 2 -1 32768 -> 1010 result 1010"
  expect "$log" "driver: view-cards -> 1"
  expect "$log" "driver: leave-request 我有急事 -> 1 result 1"
  expect "$log" "driver: signal-all 19840335 -> 0 result 0"
  expect "$log" "driver: signal-all 19840340 -1 1 -> 10 result 10"
  expect "$log" "警告，数据发送超长!"
  expect "$log" "game request 229025 of 64 bytes: result 210050"
  # None of these failed: no resync.
  expect_not "$log" "resync"
  ;;
game_resync)
  # A failed game request has the table resynchronised: state requests 3 s apart on a timer (the
  # window keeps answering), one resync however many ask, never inside the action that asked.
  base=$work
  sub_case second-try
  game_script <<'SCRIPT'
store table
  round=3 banker=1
end
expect 221080 reply=1010
expect 201140 chair=2 reply=1010
expect 201140 chair=2 reply=10 store=table
SCRIPT
  drive_game 30 <<'SCRIPT'
scene-resyncs
discard 47
wait-resync
close
SCRIPT
  log=$(client_log)
  expect "$log" "driver: discard 47 -> 1010 result 1010"
  count_is "$work/server.log" "script: request 201140 of" 2
  expect "$log" "resync: state request 1 failed"
  expect "$log" "resync: table state taken at try 2"
  # The state reply landed in the data store; the scene rebuilt the table from the message loop.
  expect "$log" "driver: the table is rebuilt (reconnect 0) with no driver action on the stack: banker 1 round 3"
  expect_not "$log" "inside a driver action"
  expect_not "$work/record.txt" "box "
  pause=$(text_of "$log" | sed -n 's/.*longest pause of the tick during the resync \([0-9]*\) ms.*/\1/p')
  if [ -n "$pause" ] && [ "$pause" -lt 1500 ]; then echo "ok: the loop ran during the resync (longest pause $pause ms)"
  else echo "FAILED: the loop stopped during the resync (${pause:-no} pause)"; failures=$((failures + 1)); fi
  end_sub
  sub_case three-failures
  # An unanswered peng fails after its 5 s: the request resynchronises, and the scene's own call
  # after seeing the failure joins that resync.
  game_script <<'SCRIPT'
expect 229025 reply=none
expect 201140 reply=1010
expect 201140 reply=1010
expect 201140 reply=1010
SCRIPT
  drive_game 40 <<'SCRIPT'
scene-resyncs
peng 1 33 3 13
wait-resync
SCRIPT
  log=$(client_log)
  expect "$log" "game request 229025 not answered: 请求处理超时。"
  expect "$log" "driver: peng 1 33 3 13 -> 0 result 10100"
  count_is "$log" "resync: table state requested again" 1
  count_is "$work/server.log" "script: request 201140 of" 3
  expect "$log" "resync: 3 state requests failed, closing"
  expect "$work/record.txt" "box 您的网络出现了异常，请重新登录大厅。"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_not "$log" "the table is rebuilt"
  end_sub
  ;;
game_notices)
  # The enter reply's game data lands in the data store whole; a round-start and a round-end
  # record a byte short of what is read are refused; scene signals are checked whole: the
  # server's own and the relayed ones taken (with the sending chair in the header), relays whose
  # data names another chair and broken ones refused.
  game_script <<'SCRIPT'
store table
  banker=2 round=5 leavefree=1 hand=0,1,2,3,4,5,6,7,8,9,10,11,12,13 handcounts=14,14,15,14
end
enter store=table
wait 300
notify deal round=9 bytes=367
notify end winner=1 bytes=1751
notify signal sub=19840337 data=1,0,1,1
notify signal user=9001 from=3 sub=19840327 data=1
notify signal user=9001 from=3 sub=19840341 data=3
notify signal user=9001 from=3 sub=19840341 data=1
notify signal user=9001 from=3 sub=19840340 data=2,-1
notify signal sub=19840324 length=12 data=3
notify signal sub=19840325 data=7
notify signal sub=19840337 length=600 data=1,1,1,1
SCRIPT
  drive_game 30 <<'SCRIPT'
store
wait 1000
store
close
SCRIPT
  log=$(client_log)
  count_is "$log" "driver: store banker 2 round 5 leave-free 1 hand 14 count1 14 winner -1 win-on-discard 0" 2
  expect "$log" "notification 211040 of 367 bytes refused: record too short"
  expect "$log" "notification 211080 of 1751 bytes refused: record too short"
  expect "$log" "scene signal 19840337 from the server accepted with 16 bytes"
  expect "$log" "scene signal 19840327 from chair 3 accepted with 4 bytes"
  expect "$log" "scene signal 19840341 from chair 3 accepted with 4 bytes"
  expect "$log" "scene signal 19840341 of 44 bytes from chair 3 refused: the data's chair is not the sender's"
  expect "$log" "scene signal 19840340 from chair 3 accepted with 8 bytes"
  expect "$log" "refused: record shorter than its header and data"
  expect "$log" "scene signal 19840325 of 44 bytes from chair -1 refused: chair out of range"
  expect "$log" "refused: data length above 512"
  ;;
round_drawn)
  # A drawn round played by the user: 打牌 clicked, a card played by a double click, the turn
  # passed by the clock, the stock turned up to its end, every hand shown with the settlement box,
  # 继续 clicked for the next round; that round ends drawn too and the user closes the client.
  { cat "$root/testbed/gamescript/cases/drawn.round"; cat <<'SCRIPT'
notify end endmode=2 round=2 banker=1 handcounts=14,14,14,14 restcount=0 \
    hand.0=20,21,22,23,24,25,26,27,28,29,30,31,32,33 hand.1=34,35,36,37,38,39,40,41,42,43,44,45,46,47 \
    hand.2=10,11,12,13,14,15,16,17,18,19,50,51,52,53 hand.3=60,61,62,63,64,65,66,67,68,69,70,71,72,73
mark second settled
SCRIPT
  } > "$work/game.round"
  play_round 60 <<'ACT'
wait {client} 发牌完毕 within=20000
sleep 500
shot {work}\deal.bmp
move 520 454
sleep 300
click 520 454
wait {server} mark opened within=5000
sleep 800
dblclick 408 622
wait {server} mark settled within=30000
sleep 1500
shot {work}\settled.bmp
move 572 594
sleep 300
click 572 594
wait {server} mark second settled within=20000
sleep 1500
close
ACT
  log=$(client_log)
  check_shot deal "$work/deal.bmp"
  check_shot settled "$work/settled.bmp"
  expect "$log" "round 1 starts: banker 2, leave-free 1"
  expect "$log" "game request 229510 of 40 bytes sent"
  expect "$log" "game request 221080 of 108 bytes: result 10"
  expect "$log" "game request 229000 of 96 bytes: result 10"
  expect "$log" "round ends: winner -1, drawn 1"
  expect "$log" "【第1局】臭庄。"
  expect "$log" "结算:2 自己 0分 0两 0"
  expect "$log" "round 2 starts: banker 1"
  ;;
round_claims)
  # 碰 and 吃 played by the user: 碰 clicked on chair 3's card, a card played by a double click, then
  # 吃 clicked on the own turned-up card and the combination picked in the chooser, a card moved in
  # the hand with a right drag (no request) and another played; the melds lie on the table, the
  # round ends drawn, and the clock never had to play for the user. With sound effects on, every
  # sound of the round is heard: the deal's, the 碰 voice with the points' effect of its meld.
  cp "$root/testbed/gamescript/cases/claims.round" "$work/game.round"
  sound_on
  play_round 60 <<'ACT'
wait {server} mark peng offered within=20000
sleep 1200
move 588 454
sleep 300
click 588 454
wait {server} mark peng made within=5000
sleep 1500
shot {work}\peng.bmp
dblclick 408 622
wait {server} mark chi offered within=40000
sleep 1200
move 546 454
sleep 300
click 546 454
sleep 1000
shot {work}\chooser.bmp
move 176 200
sleep 300
click 176 200
wait {server} mark chi made within=5000
sleep 1500
shot {work}\chi.bmp
rdrag 330 622 460 622
sleep 800
dblclick 400 622
wait {server} mark settled within=20000
sleep 1500
close
ACT
  log=$(client_log)
  check_shot meld "$work/peng.bmp" 80 610
  check_shot meld "$work/chi.bmp" 112 610
  expect "$log" "game request 229025 of 64 bytes: result 10"
  expect "$log" "game request 229030 of 88 bytes: result 10"
  count_is "$log" "game request 221080 of 108 bytes: result 10" 2
  expect_not "$log" "game request 229500"
  expect "$log" "round ends: winner -1, drawn 1"
  expect_heard 'Common\\发牌.wav' '碰.wav' 'Common\\胡点.wav' '吃.wav' -- '碰.wav' '胡点.wav'
  ;;
round_hu)
  # A win on a discard: 胡 clicked on chair 3's card; the settlement box with the winner's points
  # and silver, and the loser's. With sound effects on, the 胡 button's click, the 胡牌 voice that
  # follows it and the 点炮 effect are all heard.
  cp "$root/testbed/gamescript/cases/hu_discard.round" "$work/game.round"
  sound_on
  play_round 60 <<'ACT'
wait {server} mark claim offered within=20000
sleep 1200
move 630 454
sleep 300
click 630 454
wait {server} mark settled within=10000
sleep 6000
shot {work}\settled.bmp
close
ACT
  log=$(client_log)
  check_shot settled "$work/settled.bmp"
  expect "$log" "game request 229080 of 48 bytes: result 10"
  expect "$log" "round ends: winner 2, drawn 0"
  expect "$log" "【第3局】胡：<c=255>自己 <>"
  expect "$log" "结算:2 自己 2分 20两 24"
  expect "$log" "结算:3 对手 -2分 -20两 -24"
  expect_heard '系统音效29010' '胡牌.wav' 'Common\\点炮.wav'
  ;;
round_timeout)
  # The user does nothing: the clock chooses 打牌, then auto-play (托管) begins and the client plays
  # a card for the user; the banner shows on the table.
  cp "$root/testbed/gamescript/cases/timeout.round" "$work/game.round"
  play_round 40 <<'ACT'
wait {server} mark played within=30000
sleep 300
shot {work}\auto.bmp
close
ACT
  log=$(client_log)
  expect "$log" "游戏已进入托管状态，点击鼠标结束托管!"
  expect "$log" "game request 229500 of 44 bytes sent"
  expect "$log" "game request 221080 of 108 bytes: result 10"
  ;;
round_notices)
  # The scene's notices outside the cards: a player back (the server's signal) in the chat, a
  # 五福报警 relayed from the chair that declared it, one whose data names another chair refused
  # with nothing changed, then a player forced out: the notice with what it cost in the
  # framework's box, whose count-down ends the client.
  game_script <<'SCRIPT'
wait 300
notify ready user=9001 chair=3
notify signal sub=19840324 data=3
notify signal user=9001 from=3 sub=19840341 data=3
notify signal user=9001 from=1 sub=19840341 data=3
wait 500
notify raw code=211000 @0=9001 @4=3 @8=1 @20=-5 @24=-50 bytes=32
SCRIPT
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 30
  expect_clean_end
  expect_script_passed
  log=$(client_log)
  expect "$log" "对手重新回到了游戏!"
  count_is "$log" "对手已经五福报警!" 1
  expect "$log" "scene signal 19840341 of 44 bytes from chair 1 refused: the data's chair is not the sender's"
  expect_not "$log" "网络连接中断"
  expect "$log" "对手 已经强行退出，游戏结束。(扣除50两,5分)"
  expect "$work/record.txt" "box 对手 已经强行退出，游戏结束。(扣除50两,5分)"
  ;;
round_restarted)
  # The same round started again while its deal still deals, and once more after it: the table
  # shows one deal, and the win on the deal the client declares goes out once.
  cp "$root/testbed/gamescript/cases/repeated_start.round" "$work/game.round"
  play_round 40 <<'ACT'
wait {server} mark settled within=30000
sleep 500
close
ACT
  log=$(client_log)
  count_is "$log" "game request 229080 of 48 bytes" 1
  count_is "$log" "round 1 starts: banker 2" 3
  # Every deal the table finished shows the banker's 15 cards (the first start gave way mid-deal).
  deals=$(text_of "$log" | grep -c "发牌完毕")
  if [ "$deals" -ge 1 ] && [ "$deals" -eq "$(text_of "$log" | grep -c "发牌完毕:各家手牌14,14,15,14张")" ]; then
    echo "ok: $deals deals shown, each with the banker's 15 cards"
  else echo "FAILED: of $deals deals shown, not each has the banker's 15 cards"; failures=$((failures + 1)); fi
  expect "$log" "第1局的胡已经声明"
  ;;
round_records_refused)
  # Round records out of range are refused whole with a log line and change nothing: deals with
  # no banker of the table, own cards that are no cards, a card dealt twice; round ends naming a
  # chair outside the table or a hand past its array; a 211000 without a record. The good deal
  # that follows is played.
  game_script <<'SCRIPT'
wait 300
notify deal round=7 banker=-1 current=2 flags=0x1 wait=15 counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,44
notify deal round=7 banker=4 current=2 flags=0x1 wait=15 counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,44
notify deal round=7 banker=255 current=2 flags=0x1 wait=15 counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,44
notify deal round=7 banker=2 current=2 flags=0x1 wait=15 counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,80
notify deal round=7 banker=2 current=2 flags=0x1 wait=15 counts=14,14,15,14 hand=255,1,2,3,4,5,6,7,8,9,40,41,42,43,44
notify deal round=7 banker=2 current=2 flags=0x1 wait=15 counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,0
notify end endmode=0 round=7 banker=2 winner=2 loser=7
notify end endmode=0 round=7 banker=2 winner=4 loser=-1
notify end endmode=0 round=7 banker=2 winner=2 loser=-1 handcounts=14,14,33,14
notify raw code=211000 bytes=0
wait 300
notify deal round=8 banker=2 current=2 streak=1 flags=0x1 silver=10 score=1 wait=15 reportwait=10 \
    counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,44 dealcard=44
wait 2500
mark dealt
SCRIPT
  play_round 40 <<'ACT'
wait {client} 发牌完毕 within=20000
sleep 500
shot {work}\deal.bmp
close
ACT
  log=$(client_log)
  check_shot deal "$work/deal.bmp"
  count_is "$log" "notification 211040 of 384 bytes refused: chair out of range" 3
  count_is "$log" "notification 211040 of 384 bytes refused: card out of range" 2
  expect "$log" "notification 211040 of 384 bytes refused: a card given twice"
  count_is "$log" "notification 211080 of 3288 bytes refused: chair out of range" 2
  expect "$log" "notification 211080 of 3288 bytes refused: count out of range"
  expect "$log" "notification 211000 dropped: it came without a record, and OnPlayerQuit needs one"
  expect_not "$log" "已经离开，游戏结束"
  expect_not "$log" "round 7 starts"
  expect_not "$log" "round ends"
  expect "$log" "round 8 starts: banker 2"
  ;;
round_disconnect)
  # The connection is lost while a dealt round runs: the round's start started the table clock,
  # so the client says how to come back and reports a game lost to the hall (type 5).
  game_script <<'SCRIPT'
wait 300
notify deal round=1 banker=2 current=2 streak=1 flags=0x1 silver=10 score=1 wait=15 reportwait=10 \
    counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,44 dealcard=44
wait 2500
mark dealt
SCRIPT
  start_server --version 3.4 --close-after-script
  run_hall "$(player_cmd)" --timeout 30
  log=$(client_log)
  expect "$work/server.log" "closing after the script"
  expect "$log" "table clock started"
  expect "$work/record.txt" "box 断线了！请尽快重入房间续玩。"
  expect "$work/record.txt" "exit-report type 5 frame"
  expect "$work/record.txt" "ingame 1"
  expect_clean_end
  ;;
round_resync)
  # The server refuses the user's first card: the client fetches the whole table (201140),
  # rebuilds it from the store, and the user's second card is taken.
  cp "$root/testbed/gamescript/cases/resync.round" "$work/game.round"
  play_round 50 <<'ACT'
wait {server} mark dealt within=20000
sleep 1500
move 520 454
sleep 300
click 520 454
sleep 1500
dblclick 408 622
wait {server} mark rebuilt within=10000
sleep 2000
shot {work}\rebuilt.bmp
dblclick 408 622
wait {server} mark played within=10000
sleep 500
close
ACT
  log=$(client_log)
  check_shot deal "$work/rebuilt.bmp"
  expect "$log" "game request 221080 of 108 bytes: result 10020"
  expect "$log" "the table is rebuilt from the server's state (reconnect 0)"
  expect "$log" "game request 221080 of 108 bytes: result 10"
  ;;
referee_round)
  # A round at the referee's table against three robots (seed 3), played by the user: a card
  # double-clicked when the referee says the user is to play, 碰 clicked when the referee offers
  # it, a card played again; the 跑 the client is offered goes out by itself. Quick: the robots
  # think 300 ms, the referee turns a card up 200 ms after the last, the clock gives 8 s to play.
  printf '[throwwait]\n3=8\n[pgchwait]\n3=6\n' > "$work/rules.ini"
  start_server --referee --robots 3 --seat 2 --room 12 --games 1 --seed 3 --pace 200 --think 300 \
    --settings "$work/rules.ini" --version 3.4
  user_round 60 <<'ACT'
wait {client} entered the table within=20000
sleep 1500
key 32
wait {server} referee chair 2 to play within=30000
sleep 1200
dblclick 408 622
wait {server} referee chair 2 plays card within=5000
wait {server} referee offers chair 2 peng within=30000
sleep 1200
move 588 454
sleep 300
click 588 454
wait {server} referee chair 2 claims 229025 within=5000
sleep 1200
dblclick 408 622
wait {server} referee game 1 ends within=30000
sleep 8000
shot {work}\settled.bmp
close
ACT
  log=$(client_log)
  expect "$work/server.log" "referee chair 2 claims 229045"   # the 跑, by the client itself
  expect "$work/server.log" "referee chair 2 plays card 64"   # the double-clicked card
  expect "$work/server.log" "referee chair 2 claims 229025"   # 碰, by the button
  expect "$work/server.log" "referee chair 2 plays card 63"
  expect_not "$work/server.log" "of chair 2 in phase"         # nothing of the user's refused
  expect "$work/server.log" "referee game 1 ends: won"
  expect "$log" "game request 229025 of 64 bytes: result 10"
  expect "$log" "game request 221080 of 108 bytes: result 10"
  expect "$log" "结算:2 自己"
  check_shot box "$work/settled.bmp"
  ;;
game_rounds)
  # Whole round-start and round-end records after entering.
  game_script <<'SCRIPT'
store table
  banker=2 round=5 leavefree=1 hand=0,1,2,3,4,5,6,7,8,9,10,11,12,13
end
enter store=table
wait 300
notify deal round=2 banker=1 counts=14,15,14,14 hand=40,41,42,43,44,45,46,47,48,49,50,51,52,53 leavefree=0
notify end winner=2 endmode=0x100000
SCRIPT
  drive_game 30 <<'SCRIPT'
wait 1000
store
close
SCRIPT
  log=$(client_log)
  expect "$log" "round 2 starts: banker 1, leave-free 0"
  expect "$log" "round ends: winner 2, drawn 0"
  # The round fields are the round-start record's; the leave-free flag is the whole data's still.
  expect "$log" "driver: store banker 1 round 2 leave-free 1 hand 14 count1 15 winner 2 win-on-discard 1"
  ;;
table_resumed)
  # dovi.exe's table view hosts the table scene and the scene reads the program's data store: a
  # game running at entering (the enter reply carries the table) is rebuilt on the screen, so the
  # own seat's part of the table (its lower quarter) differs widely from the table entered empty.
  base=$work
  sub_case empty
  start_server --version 3.4
  run_hall "$(player_cmd)" --close-after-enter 2500 --screenshot "$(winpath "$work/table.bmp")"
  expect_clean_end
  expect "$(client_log)" "entered the table (resuming 0)"
  end_sub
  sub_case resumed
  table_store round=4 banker=3 current=3 streak=2 flags=0x2401 wait=15 reportwait=10 \
    handcounts=9,11,14,11 hand=0,10,1,3,4,6,7,8,41,42,43,44,45,46 \
    meld.2.0=9,19,29,-1,2,0x80000,0 meldcounts=0,0,1,0 shown.3=34,35 showncounts=0,0,0,2
  start_server --version 3.4
  run_hall "$(player_cmd)" --close-after-enter 2500 --screenshot "$(winpath "$work/table.bmp")"
  expect_clean_end
  expect "$(client_log)" "entered the table (resuming 1)"
  expect_not "$(client_log)" "资源文件缺失"
  if PYTHONPATH=$here PYTHONDONTWRITEBYTECODE=1 python3 - "$base/empty/table.bmp" "$work/table.bmp" <<'PY'
import sys
from bmppixels import Bmp
empty, resumed = Bmp(sys.argv[1]), Bmp(sys.argv[2])
assert (empty.width, empty.height) == (resumed.width, resumed.height)
w, h = empty.width * 3 // 4, empty.height  # the table view is the left part of the window
points = [(x, y) for x in range(0, w, 4) for y in range(h * 3 // 4, h, 4)]
changed = sum(1 for x, y in points if empty.px(x, y) != resumed.px(x, y))
print("  own seat's area: %d of %d points changed" % (changed, len(points)))
sys.exit(0 if changed * 20 >= len(points) else 1)
PY
  then echo "ok: the resumed table is on the screen"
  else echo "FAILED: the resumed table is not on the screen"; failures=$((failures + 1)); fi
  end_sub
  ;;
main_window)
  # The main window at three screen sizes (each in a Wine desktop of that size): maximised, the
  # dialog bar on top, the table view on the left, the right-hand column split into the button
  # pane, the score board, the player list and the chat; on a small screen (600 pixels high or
  # less) the table takes the whole width. Each a screenshot and the panes' rectangles.
  base=$work
  for size in 1024x768 1280x1024 800x600; do
    sub_case "screen-$size"
    start_server --version 3.4
    desktop=$size run_hall "$(player_cmd)" --close-after-enter 1500 --layout --screenshot "$(winpath "$work/frame.bmp")"
    expect_clean_end
    expect "$work/record.txt" "layout screen $size"
    if [ "$size" = 1024x768 ]; then
      # A settings file without the game's section: written on exit, sound effects off, no MusicCount.
      ini=$(tr -d '\r' < "$work/hall/dovi.ini")
      for line in SoundEffect=0 Music=0 RejectKanPaiAsk=0; do
        if grep -qx "$line" <<<"$ini"; then echo "ok: dovi.ini has $line"
        else echo "FAILED: dovi.ini lacks $line"; failures=$((failures + 1)); fi
      done
      expect_not "$work/hall/dovi.ini" "MusicCount"
    fi
    if python3 "$here/check-layout.py" "$size" "$work/record.txt" "$work/frame.bmp"; then echo "ok: the panes of $size"
    else echo "FAILED: the panes of $size"; failures=$((failures + 1)); fi
    end_sub
  done
  # A taskbar at the left edge moves the maximised window right by its width.
  sub_case taskbar-left
  start_server --version 3.4
  desktop=1024x768 run_hall "$(player_cmd)" --close-after-enter 1000 --layout --taskbar left,60
  expect_clean_end
  expect "$work/record.txt" "taskbar left at 0,0 size 60x768 made"
  expect "$work/record.txt" "layout frame at 56,-4 size 972x776"
  expect "$(client_log)" "maximised to 56,-4 972x776 beside the taskbar"
  end_sub
  sub_case taskbar-top
  start_server --version 3.4
  desktop=1024x768 run_hall "$(player_cmd)" --close-after-enter 1000 --layout --taskbar top,30
  expect_clean_end
  expect "$work/record.txt" "layout frame at -4,26 size 1032x746"
  end_sub
  ;;
buttons)
  # The button pane's buttons: the rules page in the browser, the settings dialog (its choice is
  # kept and written on exit), nothing, and closing the window.
  start_server --version 3.4
  cat >> "$work/hall/dovi.ini" <<INI
[GAMESET]
Music=3
MusicCount=2
INI
  run_hall "$(player_cmd)" --timeout 20 --click 1001,1002,1003,1004 --click-after 800
  expect_clean_end
  for id in 1001 1002 1003 1004; do expect "$work/record.txt" "click $id posted"; done
  expect "$work/hall/browser.txt" "http://www.platform.example/rules/dovi.html"
  expect "$work/record.txt" "settings dialog sound 0 reject 0"
  expect "$(client_log)" "settings: sound effects 1, card-view requests refused 0"
  expect "$(client_log)" "button pane: button 1003"
  expect "$work/server.log" "leave user 1001 chair 2 other 0"
  expect "$work/record.txt" "exit-report type 2 frame"
  # Written on exit: the three settings (Music as it was read), never MusicCount's new value.
  ini=$(tr -d '\r' < "$work/hall/dovi.ini")
  for line in SoundEffect=1 Music=3 RejectKanPaiAsk=0 MusicCount=2; do
    if grep -qx "$line" <<<"$ini"; then echo "ok: dovi.ini has $line"
    else echo "FAILED: dovi.ini lacks $line"; failures=$((failures + 1)); fi
  done
  count_is "$work/hall/dovi.ini" "[GAMESET]" 1
  # Without a web site in the settings the rules button tells the player that the page cannot
  # open, and nothing goes to the browser.
  stop_started; pids=()
  sed -i '/^Site=/d' "$work/hall/dovi.ini"
  rm -f "$work/hall/browser.txt" "$work/port"
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --click 1001,1004 --click-after 800
  expect_clean_end
  expect "$(client_log)" "chat text: <c=255>[系统]：<c=16711680>没有设置网站地址，规则页打不开。"
  [ -e "$work/hall/browser.txt" ] && { echo "FAILED: a page went to the browser"; failures=$((failures + 1)); }
  ;;
close_question)
  # Closing while a game runs asks what the room and the table allow: the leave request while
  # leaving is free and fewer than two requests were made, else the deduction question, or the
  # refusal where leaving a running game is forbidden.
  base=$work
  sub_case leave-request
  table_store flags=0x1 leavefree=1
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --leave-answer 1
  expect "$work/record.txt" "leave dialog 请求退出(2) enabled, forced exit shown"
  expect "$(client_log)" "leave-request dialog: forced exit"
  expect_not "$work/record.txt" "box 游戏还没有结束"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  sub_case two-requests-made
  table_store leavefree=1 leaverequests=0,0,2,0
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --box-answer 1
  expect_not "$(client_log)" "leave-request dialog"
  expect "$work/record.txt" "box 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？"
  expect_clean_end
  end_sub
  sub_case auto-start-room
  table_store leavefree=1
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --box-answer 1 --room-flags-b 2
  expect_not "$(client_log)" "leave-request dialog"
  expect "$work/record.txt" "box 游戏还没有结束"
  expect_clean_end
  end_sub
  sub_case cancelled
  table_store leavefree=0
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --box-answer 2 --quit-after-enter 2500
  expect "$work/record.txt" "box 游戏还没有结束"
  expect "$(client_log)" "the window stays open"
  expect_not "$work/server.log" "leave user"
  end_sub
  sub_case forbidden
  table_store leavefree=1 leaverequests=0,0,2,0
  start_server --version 3.4 --running --running-flags 16384
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --box-answer 1 --quit-after-enter 2500
  expect "$work/record.txt" "box 生命不息，战斗不止，请继续游戏。"
  expect "$(client_log)" "the window stays open"
  end_sub
  ;;
close_question_rounds)
  # The close question follows the leave-free flag of the round being played, as each round start
  # and round end bring it, not the game data of the enter reply (a table entered without a game:
  # its word is 0). The user closes in each round and stays: the leave request while leaving is
  # free, the deduction question while the table's least rounds are still to be played.
  game_script <<'SCRIPT'
wait 300
notify deal round=1 banker=1 current=1 flags=0x1 counts=14,15,14,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43 leavefree=1
expect 201130 reply=210030 within=30000
notify end winner=1 endmode=0x100000 leavefree=0
expect 201130 reply=210030 within=30000
notify deal round=2 banker=3 current=3 flags=0x1 counts=14,14,14,15 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43 leavefree=1
expect 201130 reply=210030 within=30000
notify end winner=3 endmode=0x100000 leavefree=1
notify deal round=3 banker=0 current=0 flags=0x1 counts=15,14,14,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43 leavefree=0
expect 201130 reply=210030 within=30000
expect 201130 reply=10 within=30000
SCRIPT
  play_round 70 --box-answer 2 <<'ACT'
wait {client} round 1 starts: banker 1, leave-free 1 within=20000
close
wait {client} the window stays open
wait {client} round ends: winner 1
close
wait {client} the window stays open times=2
wait {client} round 2 starts: banker 3, leave-free 1
close
wait {client} the window stays open times=3
wait {client} round 3 starts: banker 0, leave-free 0
close
wait {client} the window stays open times=4
close
ACT
  log=$(client_log)
  questions=$(text_of "$log" | grep -o "close question: .*" | tr '\n' ';')
  wanted="close question: the leave request (the round's leave-free flag 1);close question: the deduction (the round's leave-free flag 0);close question: the leave request (the round's leave-free flag 1);close question: the deduction (the round's leave-free flag 0);"
  if [ "$questions" = "$wanted" ]; then echo "ok: the close questions follow the rounds' flags"
  else echo "FAILED: the close questions were: $questions"; failures=$((failures + 1)); fi
  # What the hall saw of them (it notes a box at each look while the box stays up).
  count_is "$work/record.txt" "leave dialog 请求退出" 2
  expect "$work/record.txt" "box 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？"
  expect "$work/server.log" "leave user 1001 chair 2 other 0"
  expect "$work/record.txt" "exit-report type 2 frame"
  ;;
skin_menu)
  # The player asks for the skin menu through the frame's system-menu item (our skin library puts
  # it there, and a button on the dialog bar), picks the other skin and then the first again: the
  # frame applies each, and the splitter bars, the dialog bar and the button pane take each
  # skin's bitmaps.
  start_server --version 3.4
  user_round 60 <<ACT
wait {client} first table frame painted within=20000
sleep 500
frameshot {work}\\skin1.bmp
syscommand $((0x7240))
menu down return
wait {client} skin change shown
sleep 500
frameshot {work}\\skin2.bmp
syscommand $((0x7240))
menu down down return
wait {client} skin change shown times=2
sleep 500
frameshot {work}\\skin1-again.bmp
close
ACT
  log=$(client_log)
  expect "$log" "skin menu: 20002 朱红牌桌 20001 翠绿牌桌 (current) | 20000 更多皮肤..."
  expect "$log" "command 20002"
  expect "$log" "skins\\skin2\\skin.ini applied (1)"
  expect "$log" "skin menu: 20002 朱红牌桌 (current) 20001 翠绿牌桌 | 20000 更多皮肤..."
  expect "$log" "command 20001"
  expect "$log" "skins\\skin1\\skin.ini applied (1)"
  expect "$work/hall/dovi.ini" "skins\\skin1\\skin.ini"
  if PYTHONPATH=$here PYTHONDONTWRITEBYTECODE=1 python3 - "$work/skin1.bmp" "$work/skin2.bmp" "$work/skin1-again.bmp" <<'PY'
import sys
from bmppixels import Bmp
first, second, again = (Bmp(p) for p in sys.argv[1:4])
w, h = first.width, first.height
green = lambda p: p[1] > p[0] + 20
red = lambda p: p[0] > p[1] + 20
# The vertical splitter bar between the table and the right-hand column, on the middle row.
bar = [x for x in range(w - 320, w - 200)
       if green(first.px(x, h // 2)) and red(second.px(x, h // 2)) and again.px(x, h // 2) == first.px(x, h // 2)]
# The dialog bar's band and the button pane under it (background and button faces).
def turned(points):
    return sum(1 for p in points if green(first.px(*p)) and red(second.px(*p)) and again.px(*p) == first.px(*p))
band = [(x, 14) for x in range(w // 4, w * 3 // 4, 8)]
pane = [(x, y) for x in range(w - 230, w - 10, 3) for y in range(36, 72, 3)]
print("  splitter columns turned: %d; band %d of %d; button pane %d of %d" %
      (len(bar), turned(band), len(band), turned(pane), len(pane)))
sys.exit(0 if len(bar) >= 3 and turned(band) * 10 >= len(band) * 9 and turned(pane) * 2 >= len(pane) else 1)
PY
  then echo "ok: the splitters, the dialog bar and the button pane take each skin"
  else echo "FAILED: the panes do not follow the skin"; failures=$((failures + 1)); fi
  ;;
frame_runs)
  # The real frame and table view: the skin library dresses the frame, the engine starts on the
  # table-entered message with its timers, draws its first frame, and a game resumed at entering
  # runs the table clock.
  start_server --version 3.4 --expect-enter "$enter_fields" --enter-data 64
  run_hall "$(player_cmd)" --close-after-enter 2500 --screenshot "$(winpath "$work/table.bmp")"
  expect_entered
  expect_clean_end
  # The client area shows the engine's picture: the table scene's felt and pieces, not an empty
  # window (a grid of points over the table finds many colours and no black).
  expect "$work/record.txt" "screenshot saved"
  if PYTHONPATH=$here PYTHONDONTWRITEBYTECODE=1 python3 - "$work/table.bmp" <<'PY'
import sys
from bmppixels import Bmp
shot = Bmp(sys.argv[1])
w, h = shot.width, shot.height
table_w = w * 3 // 4  # the table view is the left part of the window
points = [shot.px(x, y) for x in range(table_w // 10, table_w, table_w // 10) for y in range(h // 10, h, h // 10)]
black = sum(1 for p in points if p == (0, 0, 0))
sys.exit(0 if len(set(points)) >= 8 and black * 4 < len(points) else 1)
PY
  then echo "ok: the table view shows the engine's picture"
  else echo "FAILED: the table view does not show the engine's picture"; failures=$((failures + 1)); fi
  expect "$(client_log)" "frame created (skin library frame call 1)"
  expect "$(client_log)" "entered the table (resuming 1)"
  expect "$(client_log)" "the table view's engine runs (hover timer 19840323)"
  expect "$(client_log)" "first table frame painted at"
  expect "$(client_log)" "table clock started"
  count_is "$(client_log)" "the table view's engine runs" 1
  ;;
notify_panes)
  # Every notification of the dispatch table that opens no box reaches its handler and the panes;
  # each one cut a byte short of what its handler reads is dropped with a log line.
  shorts=chat:short,call:short,system:short,leave:short,enter:short,looker-leave:short,pass:short,random:short
  shorts=$shorts,score:short,silver:short,score-low:short,score-high:short,user-rounds:short,table-rounds:short
  shorts=$shorts,hours:short,notice:short,results:short
  start_server --version 3.4 --notify-case \
    chat,call,call-other,system,score,score-count,pass,looker-leave,enter,enter-bad-chair,leave-other-table,leave,random-count,random,$shorts
  run_hall "$(player_cmd)" --looker-arrives --close-after-enter 1500
  expect_clean_end
  log=$(client_log)
  for row in "201210 of 128 bytes to OnChat" "201200 of 40 bytes to OnCallPlayer" "211200 of 68 bytes to OnSystemMessage" \
             "211030 of 124 bytes to OnScoreUpdate" "211025 of 4 bytes to OnPassToHall" "211020 of 4 bytes to OnLookerLeave" \
             "211011 of 136 bytes to OnPlayerEnter" "211010 of 32 bytes to OnPlayerLeave" "211028 of 344 bytes to OnRandomTable"; do
    expect "$log" "notification $row"
  done
  expect "$log" "chat line: 对手: 大家好"
  expect "$log" "chat call: 对手 calls 自己"
  count_is "$log" "game sound 29012 (1)" 1
  expect "$log" "chat system message: <c=255>系统消息"
  expect "$log" "player list: 1001 score 120 silver 900 level 2 学徒学徒学徒学"
  expect "$log" "player list: 9001 score 80 silver 1100 level 3 高手"
  expect "$work/record.txt" "value 4242"
  expect "$log" "chat looker enters: 旁观甲"
  expect "$log" "chat looker leaves: 旁观甲"
  expect "$log" "player list: looker 7001 leaves"
  expect "$log" "chat player enters: 新玩家"
  expect "$log" "table view: player 9002 sits down at chair 1"
  expect_not "$log" "坏椅子"
  count_is "$log" "chat player leaves: 对手" 1
  expect "$log" "table view: player 9001 leaves chair 3"
  expect "$log" "random-table block dropped"
  expect "$log" "player list: rows rebuilt for table 5"
  expect "$log" "chat random table: 6"
  for short in "201210 of 47 bytes dropped: OnChat reads 48" "201200 of 19 bytes dropped: OnCallPlayer" \
               "211200 of 35 bytes dropped" "211010 of 31 bytes dropped" "211011 of 135 bytes dropped" \
               "211020 of 3 bytes dropped" "211025 of 3 bytes dropped" "211028 of 63 bytes dropped" \
               "211030 of 19 bytes dropped" "211110 of 3 bytes dropped" "211130 of 3 bytes dropped" \
               "211132 of 3 bytes dropped" "211134 of 15 bytes dropped" "211136 of 11 bytes dropped" \
               "211137 of 91 bytes dropped" "211138 of 7 bytes dropped" "211410 of 31 bytes dropped"; do
    expect "$log" "notification $short"
  done
  expect_not "$work/record.txt" "box "
  # The random table moved this client: it leaves and reports from table 5, chair 0.
  expect "$work/server.log" "leave user 1001 chair 0 other 0"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect "$work/record.txt" "user 1001 table 5 chair 0"
  ;;
notify_boxes)
  # The end-of-table boxes: each shows its text (data, never a format) and closes the client when
  # it goes; the results box opens its address signed, and only a web address.
  base=$work
  while IFS='|' read -r name text; do
    sub_case "$name"
    start_server --version 3.4 --notify-case "$name"
    run_hall "$(player_cmd)" --timeout 20 --close-after-enter 6000
    expect "$work/record.txt" "box $text"
    expect "$work/record.txt" "exit-report type 2 frame"
    expect_not "$work/record.txt" "closing the client's frame"  # it closed by itself
    expect_clean_end
    end_sub
  done <<'LIST'
silver|对手的银子不够了，这一桌游戏结束。
score-low|对手的积分不够了，这一桌游戏结束。
score-high|自己的积分超出限制，这一桌游戏结束。
user-rounds|对手的总局数超出限制(30局)，这一桌游戏结束。
table-rounds|这一桌的局数超出限制(12局)，游戏结束。
hours|已超出限定时间，不能继续游戏。下列时间段开放：
hours-none|已超出限定时间，不能继续游戏。
notice|%s%n%x服务器维护
results|本局成绩
results-program|本局成绩
LIST
  work=$base/hours; expect "$work/record.txt" "8点30分 ~ 12点00分"; expect "$work/record.txt" "19点00分 ~ 23点30分"
  work=$base/results
  expect "$work/record.txt" "msg 0x910C dialog"
  expect "$work/hall/browser.txt" '"http://results.example/r?id=9&uid=1001&sign=signed-by-hall"'
  expect "$(client_log)" "notification 211410 of 96 bytes to OnShowResults"
  work=$base/results-program
  expect "$(client_log)" "not an http or https address: not opened"
  [ -f "$work/hall/browser.txt" ] && { echo "FAILED: a program address reached the browser"; failures=$((failures + 1)); }
  # The table closed by the server: no box; the hall's close leaves without a connection.
  sub_case quit
  start_server --version 3.4 --notify-case quit
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 1500
  expect "$(client_log)" "notification 211000 of 4 bytes to OnPlayerQuit"
  expect "$(client_log)" "table view: reset"
  expect_not "$work/record.txt" "box "
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  # A looker whose player leaves: the looking ends.
  sub_case looker-end
  start_server --version 3.4 --notify-case leave-watched
  run_hall "$(looker_cmd)" --timeout 20 --close-after-enter 6000
  expect "$work/record.txt" "box 对手 已经离开，旁观结束。"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect "$work/record.txt" "looker 1"
  expect_clean_end
  end_sub
  ;;
hall_blocks)
  # The hall's blocks after entering: a looker's arrival, a player's exit through the hall (only
  # for this table and from this hall), and the game's blocks.
  base=$work
  sub_case exit
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --looker-arrives --hall-blocks exit-other-table,exit-other-hall,game7,game13,exit
  expect "$(client_log)" "player list: looker 7001 enters"
  expect "$(client_log)" "chat looker enters: 旁观甲"
  count_is "$(client_log)" "the hall's player exit ignored" 2
  expect "$(client_log)" "main frame: the hall's game block of 320 bytes"
  expect "$(client_log)" "hall block type 13 of 32 bytes"
  expect "$(client_log)" "player 9001 chair 3 left through the hall"
  expect "$(client_log)" "table view: reset"
  expect "$work/server.log" "leave user 9001 chair 3 other 1"
  expect "$work/record.txt" "wait-text 对手已经退出,游戏结束。"
  expect_not "$work/record.txt" "closing the client's frame"  # three seconds later it closed by itself
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  sub_case after-table-closed
  start_server --version 3.4 --notify-case quit
  run_hall "$(player_cmd)" --timeout 20 --hall-blocks exit --blocks-after 1500 --close-after-enter 2500
  expect "$(client_log)" "the hall's player exit ignored"
  expect_not "$(client_log)" "left through the hall"
  expect "$work/record.txt" "closing the client's frame"
  expect_clean_end
  end_sub
  sub_case looker
  start_server --version 3.4
  run_hall "$(looker_cmd)" --timeout 20 --hall-blocks exit
  expect "$(client_log)" "player 9001 chair 3 left through the hall"
  expect_not "$work/server.log" "leave user 9001"
  expect "$work/record.txt" "wait-text 对手已经退出,游戏结束。"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  ;;
close_table)
  # Closing decides by the close table: the running test (players only), the exit question, the
  # random-seat leave that may refuse, the leave, the exit report. The running games are rounds of
  # a table whose least rounds are still to be played (not free to leave): the question is the
  # deduction, or the refusal where leaving is forbidden.
  base=$work
  sub_case player-running-ok
  table_store flags=0x1 leavefree=0
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --box-answer 1
  expect "$work/server.log" "request 201130"
  expect "$work/record.txt" "box 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？"
  expect "$work/server.log" "leave user 1001 chair 2 other 0"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  sub_case player-running-cancel
  table_store flags=0x1 leavefree=0
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --box-answer 2 --quit-after-enter 3000
  expect "$work/record.txt" "box 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？"
  expect "$(client_log)" "the window stays open"
  expect_not "$work/server.log" "leave user"
  expect "$(client_log)" "the hall window is gone: quitting"
  expect_not "$work/record.txt" "exit-report"
  end_sub
  sub_case player-running-forbidden
  table_store flags=0x1 leavefree=0
  start_server --version 3.4 --running --running-flags 16384  # the running test's answer forbids leaving
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --box-answer 1 --quit-after-enter 3000
  expect "$work/record.txt" "box 生命不息，战斗不止，请继续游戏。"
  expect "$(client_log)" "the window stays open"
  expect_not "$work/server.log" "leave user"
  end_sub
  sub_case looker-running
  start_server --version 3.4 --running
  run_hall "$(looker_cmd)" --timeout 20 --close-after-enter 500
  expect_not "$work/server.log" "request 201130"
  expect_not "$work/record.txt" "box "
  expect "$work/server.log" "leave user 1001 chair 2 other 0"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  sub_case random-refused
  start_server --version 3.4 --random-leave-result 210085 --random-leave-wait 25 \
    --expect-enter user=1001,game=7,room=12,table=3,chair=2,looker=0,size=244
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --quit-after-enter 3000 --room-flags-b 64
  expect "$work/server.log" "enter ok result 200500"
  expect "$work/server.log" "random leave user 1001 chair 2 answered 210085"
  expect "$work/record.txt" "必须再等 25 秒钟才能离开。"
  expect "$(client_log)" "the window stays open"
  expect_not "$work/server.log" "request 201120"
  end_sub
  sub_case random-leaves
  start_server --version 3.4 --random-leave-result 10
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --room-flags-b 64
  expect "$work/server.log" "random leave user 1001 chair 2 answered 10"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  ;;
disconnect_in_game)
  # The connection is lost while a game runs: the reconnect text, and the exit report of a game.
  start_server --version 3.4 --enter-data 64 --close-after-enter
  run_hall "$(player_cmd)" --timeout 20
  expect "$(client_log)" "table clock started"
  expect "$work/record.txt" "box 断线了！请尽快重入房间续玩。"
  expect "$work/record.txt" "您的位置【测试区_测试房间】。"
  expect "$work/record.txt" "exit-report type 5 frame"
  expect "$work/record.txt" "ingame 1"
  expect_clean_end
  ;;
notice_download)
  # The notice over WinINet from a real HTTP server: kept only as a notice, shown in the chat,
  # bounded, and a download still running when the client ends harms nothing.
  base=$work
  start_notices() {  # start_notices <delay>: $np holds the port
    np=$(free_port)
    python3 "$here/notice-server.py" "$np" "$work/web" "$work/notices.log" "${1:-0}" >"$work/notices.out" 2>&1 </dev/null &
    pids+=($!)
    wait_port "$np" || { echo "the notice server did not start"; cat "$work/notices.out"; exit 1; }
  }
  notice_file() { mkdir -p "$work/web/notify/game"; printf '%s' "$1" | iconv -f UTF-8 -t GBK > "$work/web/notify/game/7.txt"; }
  sub_case notice
  notice_file "<NOTIFY>今日公告<c=255>通知"
  mkdir -p "$work/hall/temp"; printf 'an older and much longer notice text that must not show' > "$work/hall/temp/5_7.txt"
  start_notices
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --notice-root "127.0.0.1:$np" --notice-period 1 --close-after-enter 1500
  expect "$(client_log)" "notice download every 60 s"
  expect "$(client_log)" "notice download of http://127.0.0.1:$np//notify/game/7.txt started"
  expect "$work/notices.log" "notify/game/7.txt"
  expect "$(client_log)" "notice of 27 bytes downloaded"
  expect "$(client_log)" "chat notice: <NOTIFY>今日公告<c=255>通知"
  expect_not "$(client_log)" "much longer"
  [ -f "$work/hall/temp/5_7.txt" ] && { echo "FAILED: the notice file is left"; failures=$((failures + 1)); }
  expect_clean_end
  end_sub
  sub_case not-a-notice
  notice_file "<html>an error page</html>"
  mkdir -p "$work/hall/temp"; printf '<notify>old' > "$work/hall/temp/5_7.txt"
  start_notices
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --notice-root "127.0.0.1:$np" --close-after-enter 1500
  expect "$(client_log)" "notice download: answer dropped (no marker)"
  expect_not "$(client_log)" "chat notice"
  expect "$work/hall/temp/5_7.txt" "<notify>old"
  expect_clean_end
  end_sub
  sub_case missing
  mkdir -p "$work/web"
  start_notices
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --notice-root "http://127.0.0.1:$np" --close-after-enter 1500
  expect "$(client_log)" "notice download: status 404"
  expect_not "$(client_log)" "chat notice"
  expect_clean_end
  end_sub
  sub_case still-running
  notice_file "<notify>late"
  start_notices 4
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --notice-root "127.0.0.1:$np" --close-after-enter 300
  expect "$(client_log)" "notice download of"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_not "$(client_log)" "chat notice"
  expect_clean_end
  end_sub
  sub_case bad-root
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --notice-root 'evil" -x' --close-after-enter 800
  expect "$(client_log)" "no notice download: the notice web root is no web address"
  expect_clean_end
  end_sub
  ;;
panes)
  # The framework's chat pane and player list in the client's real window. The hall types into
  # the chat (the second line within two seconds is held back), the server echoes the relayed
  # chat as its type-8 message and pushes other people's chat, forged lines, a notice with a
  # link, a call, a looker who leaves and the scores; the hall calls the opponent through the
  # list's context menu and reads back what the panes show.
  mkdir -p "$work/hall/Share/Image/face"
  python3 - "$work/hall/Share/Image/face" <<'PY'
import struct, sys
for n in (1, 2, 3):
    w = h = 20
    row = bytes([40 * n, 160, 220]) * w + b"\0" * ((4 - w * 3 % 4) % 4)
    pixels = row * h
    head = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    open("%s/%d.bmp" % (sys.argv[1], n), "wb").write(head + info + pixels)
PY
  start_server --version 3.4 --notify-case chat,chat-forged,chat-face,chat-long,system,system-link,call \
    --after-chat score,looker-leave
  run_hall "$(player_cmd)" --looker-arrives --timeout 30 --close-after-enter 6000 --close-after-log "假的系统消息" \
    --chat "900:出牌快点;1100:太快了;3600:<c=255>假的系统消息" --call 4200:9001 \
    --read-panes "$(winpath "$work/panes.txt")" --screenshot "$(winpath "$work/panes.bmp")"
  expect_clean_end
  panes=$work/panes.txt
  # Out: through the real connection, at most one send in two seconds.
  expect "$work/record.txt" "chat typed 出牌快点: sent"
  expect "$work/server.log" "relayed chat user 1001: 出牌快点"
  expect_not "$work/server.log" "太快了"
  expect "$work/server.log" "relayed chat user 1001: <c=255>假的系统消息"
  expect "$panes" " 我说：出牌快点"
  # In: other people's chat, and what their texts may carry.
  expect "$panes" " 对手说：大家好"
  expect "$panes" " 对手说：x   ＜c=255>您已经被随机分配到第1桌"
  count_is "$panes" "您已经被随机分配到第1桌" 1
  expect "$panes" " 对手说：$(printf 'L%.0s' $(seq 80))"
  expect "$panes" " 我说：＜c=255>假的系统消息"
  expect "$panes" "系统消息"
  expect "$panes" "＜c=255,l=http://evil.example/,e=lp>点这里"
  expect "$panes" " 对手呼叫 自己"
  expect "$panes" "欢迎来到"
  # A looker arrives and leaves; the call goes out through the list's menu.
  expect "$panes" " 旁观甲进入旁观"
  expect "$panes" " 旁观甲退出旁观"
  expect "$work/record.txt" "call 9001: row 1, menu shown, call picked"
  expect "$work/server.log" "call user 1001 target 9001 chair 3"
  expect "$panes" " 自己呼叫 对手"
  # The rows after the scores: players only (the looker has left).
  expect "$panes" "row: 自己 | 学徒学徒学徒学 | 120 | 900 |  |"
  expect "$panes" "row: 对手 | 高手 | 80 | 1100 |  |"
  count_is "$panes" "row:" 2
  # The screenshot shows the lines in their colours, each from its start: the called names green,
  # the lookers' lines olive, in the chat at the bottom of the right-hand column.
  expect "$panes" "chat scrolled: 0"
  if PYTHONPATH=$here PYTHONDONTWRITEBYTECODE=1 python3 - "$work/panes.bmp" <<'PY'
import sys
from bmppixels import Bmp
shot = Bmp(sys.argv[1])
w, h = shot.width, shot.height
chat = [shot.px(x, y) for y in range(h // 2, h) for x in range(w * 2 // 3, w, 2)]
sys.exit(0 if chat.count((0, 128, 0)) > 5 and chat.count((88, 88, 44)) > 5 else 1)
PY
  then echo "ok: the chat shows its lines in their colours"
  else echo "FAILED: the chat's colours are not on the screen"; failures=$((failures + 1)); fi
  if [ -d "$build/skins" ]; then
    expect "$(client_log)" "skins\\skin1\\skin.ini loaded (1), 2 skins installed"
  fi
  ;;
leave_request)
  # A player asks the others to let him leave: the dialog offers what the requests made and the
  # table allow, Enter in the reason box does nothing, the request goes out with its reason and the
  # chat tells it; another player's request pops up, the answer goes out and the answers show.
  base=$work
  sub_case ask
  game_script <<'ROUND'
store table
  leavefree=1 flags=0x1 round=2
end
enter store=table
expect 400006 chair=2 reason="家里有事" wants=0 within=20000
mark asked
ROUND
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 25 --close-after-enter 800 --dialog-text "1911:家里有事" --leave-answer 1912 \
    --quit-after-enter 5000
  expect "$work/record.txt" "leave dialog 请求退出(2) enabled, forced exit shown"
  expect_script_passed
  expect "$(client_log)" "leave request sent: 家里有事"
  expect "$(client_log)" "chat text:  <c=2906200>自己请求退出"
  expect "$(client_log)" "the window stays open"
  expect_not "$work/server.log" "leave user 1001"
  end_sub
  sub_case one-made-and-stay
  table_store flags=0x1 leavefree=1 leaverequests=0,0,1,0
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --leave-answer 2 --quit-after-enter 3000
  expect "$work/record.txt" "leave dialog 请求退出(1) enabled, forced exit shown"
  expect "$(client_log)" "leave-request dialog: the game goes on"
  expect "$(client_log)" "the window stays open"
  expect_not "$work/server.log" "request 400006"
  end_sub
  sub_case forced-exit
  table_store flags=0x1 leavefree=1
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --leave-answer 1
  expect "$(client_log)" "leave-request dialog: forced exit"
  expect "$work/server.log" "leave user 1001 chair 2 other 0"
  expect "$work/record.txt" "exit-report type 2 frame"
  expect_clean_end
  end_sub
  sub_case forced-exit-barred
  table_store flags=0x1 leavefree=1 exitbarred=1
  start_server --version 3.4 --running
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 500 --leave-answer 1,2 --quit-after-enter 3000
  expect "$work/record.txt" "leave dialog 请求退出(2) enabled, forced exit hidden"
  expect_not "$(client_log)" "leave-request dialog: forced exit"
  expect "$(client_log)" "leave-request dialog: the game goes on"
  expect_not "$work/server.log" "leave user 1001"
  end_sub
  sub_case answered
  game_script <<'ROUND'
wait 800
notify leaveask user=9001 chair=3 reason="有急事先走"
expect 400007 chair=2 asker=9001 answer=1 wants=0 within=10000
mark answered
notify leaveanswer user=9001 chair=3 asker=1001 answer=0
wait 500
mark done
ROUND
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --popup-answer 1909 --close-after-enter 4000 \
    --screenshot "$(winpath "$work/popup.bmp")"
  expect "$work/record.txt" "leave popup 对手: 有急事先走"
  expect_script_passed
  expect "$(client_log)" "leave request of 9001: 有急事先走"
  expect "$(client_log)" "chat text:  <c=2906200>对手请求退出"
  expect "$(client_log)" "player list: leave request of 9001 agreed"
  expect "$(client_log)" "chat text:  <c=2906200>自己答应对手的退出请求"
  expect "$(client_log)" "chat text:  <c=2906200>对手拒绝自己的退出请求"
  expect "$work/record.txt" "screenshot saved"
  expect_clean_end
  end_sub
  ;;
card_viewing)
  # A looker-on asks to see this player's cards: the pop-up, the answer with its chat line; the
  # player allows and forbids through the list's menu; the settings dialog's "不接受看牌请求"
  # makes the client ignore such requests, and is written; the looker-on's client shows the
  # player's answer.
  base=$work
  sub_case allowed
  game_script <<'ROUND'
wait 1200
notify raw code=221050 bytes=16 @0=7001
expect 221052 chair=2 looker=7001 allow=1 wants=0 within=10000
mark answered
ROUND
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --looker-arrives --popup-answer 1017 --close-after-enter 4000
  expect "$work/record.txt" "card-view popup 旁观甲"
  expect_script_passed
  expect "$(client_log)" "card-view request of 7001 shown"
  expect "$(client_log)" "player list: card viewing of 7001 allowed (1 allowed)"
  expect "$(client_log)" "chat text:  <c=2906200>自己允许旁观甲看牌"
  expect_clean_end
  end_sub
  sub_case menu
  game_script <<'ROUND'
expect 221052 chair=2 looker=7001 allow=1 wants=0 within=10000
expect 221052 chair=2 looker=7001 allow=0 wants=0 within=10000
mark toggled
ROUND
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --looker-arrives --view-permission 1200:7001 --view-permission 2400:7001 \
    --close-after-enter 3800
  count_is "$work/record.txt" "menu shown, permission picked" 2
  expect_script_passed
  expect "$(client_log)" "player list: card-view item for 7001 允许旁观甲看牌"
  expect "$(client_log)" "player list: card-view item for 7001 禁止旁观甲看牌"
  expect "$(client_log)" "chat text:  <c=2906200>自己允许旁观甲看牌"
  expect "$(client_log)" "chat text:  <c=2906200>自己禁止旁观甲看牌"
  expect "$(client_log)" "player list: card viewing of 7001 forbidden (0 allowed)"
  expect_clean_end
  end_sub
  sub_case refused-in-settings
  game_script <<'ROUND'
wait 2500
notify raw code=221050 bytes=16 @0=7001
wait 800
mark asked
ROUND
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --looker-arrives --click 1002 --click-after 600 --settings-toggle 1067 \
    --popup-answer 1017 --close-after-enter 4500
  expect "$work/record.txt" "settings dialog sound 0 reject 0"
  expect "$(client_log)" "settings: sound effects 0, card-view requests refused 1"
  expect "$(client_log)" "card-view request of 7001 ignored: refused in the settings"
  expect_not "$work/record.txt" "card-view popup"
  expect_not "$work/server.log" "221052"
  if tr -d '\r' < "$work/hall/dovi.ini" | grep -qx "RejectKanPaiAsk=1"; then echo "ok: dovi.ini has RejectKanPaiAsk=1"
  else echo "FAILED: dovi.ini lacks RejectKanPaiAsk=1"; failures=$((failures + 1)); fi
  expect_clean_end
  end_sub
  sub_case looker-told
  game_script <<'ROUND'
wait 1000
notify raw code=221160 bytes=24 @0=9000 @16=1001 @20=1
wait 500
notify raw code=221160 bytes=23 @0=9000 @16=1001 @20=1
mark told
ROUND
  start_server --version 3.4
  run_hall "$(looker_cmd)" --timeout 20 --close-after-enter 2500
  expect "$(client_log)" "card-view answer of 9000 to 1001: allowed"
  expect "$(client_log)" "chat text:  <c=2906200>对手允许旁观者看牌"
  expect "$(client_log)" "notification 221160 of 23 bytes refused"
  expect_clean_end
  end_sub
  ;;
score_board)
  # The score board lists each player's results per round beside the web pane: a round's silver
  # changes go into a column in front and onto the totals.
  game_script <<'ROUND'
wait 600
notify deal round=1 banker=2 current=2 streak=1 flags=0x1 silver=10 score=1 wait=15 reportwait=10 \
    counts=14,14,15,14 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43,44 dealcard=44
wait 800
notify end endmode=2 round=1 banker=2 silver=0,0,30,-30
wait 300
notify ranking text="file:///C:/windows/system32/calc.exe"
notify ranking text="http://rank.example/r?t=3"
wait 500
notify deal round=2 banker=3 current=3 streak=1 flags=0x1 silver=10 score=1 wait=15 reportwait=10 \
    counts=14,14,14,15 hand=0,1,2,3,4,5,6,7,8,9,40,41,42,43
wait 800
notify end endmode=2 round=2 banker=3 silver=0,0,-5,5
wait 600
mark ended
ROUND
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 25 --close-after-enter 5500 --screenshot "$(winpath "$work/scores.bmp")"
  expect "$(client_log)" "score board (table entered): | 自己 0 | 对手 0"
  expect "$(client_log)" "score board (round ended): 第1局 | 自己 30 30 | 对手 -30 -30"
  expect "$(client_log)" "score board (round ended): 第2局 第1局 | 自己 25 -5 30 | 对手 -25 5 -30"
  expect "$(client_log)" "score board: advert page"
  # The server names the ranking page: only an allowed web address is opened (no host list here),
  # and a round's start refreshes it.
  expect "$(client_log)" "score board: ranking page file:///C:/windows/system32/calc.exe refused"
  expect "$(client_log)" "score board: ranking page http://rank.example/r?t=3 refused"
  expect "$(client_log)" "ranking refreshed"
  expect "$work/record.txt" "screenshot saved"
  expect_script_passed
  expect_clean_end
  ;;
player_details)
  # The hall's details of a user: the dialog beside the player list shows them, the watched player
  # of a looker-on, the rates of a user with no games, the program's icon without a portrait.
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --hall-blocks game7 --blocks-after 600 --close-after-enter 2500 \
    --screenshot "$(winpath "$work/details.bmp")"
  expect "$work/record.txt" "detail dialog 旁观甲 silver 0两 level  win rate 100% disconnect rate 0.00% watched 自己"
  expect "$(client_log)" "player details: no portrait"
  expect "$(client_log)" "player details: 7001 旁观甲"
  expect "$work/record.txt" "screenshot saved"
  expect_clean_end
  ;;
game_chat)
  # The game's chat: a line that begins with "/" is a command, offered to the engine's console
  # first; "/clear" (exactly) empties the chat, "/check online" pings the table, any other command
  # is shown without its slash; everything else goes out as chat.
  start_server --version 3.4
  run_hall "$(player_cmd)" --timeout 20 --close-after-enter 4000 \
    --chat "800:/CLEAR;1000:/logon;1200:/check online;1400:/clear;1600:/hallo;3000:你好" \
    --read-panes "$(winpath "$work/panes.txt")" --screenshot "$(winpath "$work/chat.bmp")"
  expect_clean_end
  panes=$work/panes.txt
  expect "$(client_log)" "chat command /CLEAR"
  expect "$(client_log)" "chat command /logon: the engine's"
  expect "$(client_log)" "chat command /check online"
  expect "$(client_log)" "chat command /clear"
  expect "$work/server.log" "request 229510 len 40 want 0"
  # Cleared after the first commands: only what came later is there.
  expect_not "$panes" "CLEAR"
  expect_not "$panes" "欢迎来到"
  expect "$panes" "hallo"
  expect_not "$panes" "/hallo"
  expect_not "$panes" "logon"
  expect "$work/server.log" "relayed chat user 1001: 你好"
  expect_not "$work/server.log" "relayed chat user 1001: /"
  expect "$panes" " 我说：你好"
  expect "$work/record.txt" "screenshot saved"
  ;;
*)
  echo "unknown case $case"; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- hall record"; text_of "$work/record.txt"
  echo "--- server log"; text_of "$work/server.log"
  echo "--- client log"; text_of "$(client_log)"
  exit 1
fi
exit 0
