#!/usr/bin/env bash
# Set-up and tear-down of the Wine test run of one build.
#   wine-fixture.sh start <build dir>: an Xvfb of the run's own, the prefix (made once), and a
#                                       persistent wineserver started with that display.
#   wine-fixture.sh stop <build dir>:  ends the wineserver of the prefix and the Xvfb.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
if [ $# -ne 2 ]; then
  echo "usage: $0 start|stop <build dir>" >&2; exit 2
fi
cmd=$1
dovi_wine_env "$2" || exit 2
mkdir -p "$DOVI_WINE_STATE"

stop_all() {
  "$DOVI_WINESERVER" -k >/dev/null 2>&1 || true
  if [ -f "$DOVI_WINE_STATE/xvfb.pid" ]; then
    kill "$(cat "$DOVI_WINE_STATE/xvfb.pid")" >/dev/null 2>&1 || true
    rm -f "$DOVI_WINE_STATE/xvfb.pid" "$DOVI_WINE_STATE/display"
  fi
}

case "$cmd" in
start)
  stop_all
  # Xvfb picks a free display itself and writes its number to the descriptor we give it.
  exec 3> "$DOVI_WINE_STATE/display.tmp"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac >"$DOVI_WINE_STATE/xvfb.log" 2>&1 </dev/null &
  echo $! > "$DOVI_WINE_STATE/xvfb.pid"
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$DOVI_WINE_STATE/display.tmp" ] && break
    sleep 0.1
  done
  if [ ! -s "$DOVI_WINE_STATE/display.tmp" ]; then echo "Xvfb did not start" >&2; cat "$DOVI_WINE_STATE/xvfb.log" >&2; exit 1; fi
  tr -d '\n ' < "$DOVI_WINE_STATE/display.tmp" > "$DOVI_WINE_STATE/display"
  export DISPLAY=":$(cat "$DOVI_WINE_STATE/display")"

  # The marker holds the version of the set-up below: a prefix made by an older set-up is made
  # again. 2: the audio driver on, the CJK font replacements.
  prefix_version=2
  if [ "$(cat "$WINEPREFIX/.dovi-ready" 2>/dev/null)" != "$prefix_version" ]; then
    rm -rf "$WINEPREFIX"
    "$DOVI_WINE" wineboot -i >"$DOVI_WINE_STATE/wineboot.log" 2>&1 || { echo "wineboot failed" >&2; cat "$DOVI_WINE_STATE/wineboot.log" >&2; exit 1; }
    "$DOVI_WINESERVER" -w
    # Without a window manager every DestroyWindow would otherwise wait.
    "$DOVI_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # Wine's ALSA driver, which plays into the run's own ALSA configuration (wine-env.sh).
    "$DOVI_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d alsa /f >/dev/null 2>&1
    # The Chinese face names, and SimSun behind the dialogs' "MS Shell Dlg", resolve to the CJK
    # font; its Sharp face, whose 12-pixel glyphs are drawn right (the plain face's draw 中
    # like 十 at the message boxes' size).
    for face in 宋体 SimSun 新宋体 NSimSun 黑体 SimHei 微软雅黑 "Microsoft YaHei"; do
      "$DOVI_WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "WenQuanYi Zen Hei Sharp" /f >/dev/null 2>&1
    done
    "$DOVI_WINESERVER" -w
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -f /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    echo "$prefix_version" > "$WINEPREFIX/.dovi-ready"
  fi
  # The persistent server must not keep ctest's output pipe open; one that does not start is
  # reported, not left for every test to find.
  if ! setsid -w "$DOVI_WINESERVER" -p >"$DOVI_WINE_STATE/wineserver.log" 2>&1 </dev/null; then
    echo "wineserver did not start" >&2; cat "$DOVI_WINE_STATE/wineserver.log" >&2; exit 1
  fi
  # Boot the session here, detached: the services it starts live as long as the server and
  # must not hold any test's output pipe open.
  setsid "$DOVI_WINE" wineboot >/dev/null 2>&1 </dev/null
  echo "wine ready: prefix $WINEPREFIX, display $DISPLAY"
  ;;
stop)
  stop_all
  echo "wine stopped"
  ;;
*)
  echo "usage: $0 start|stop <build dir>" >&2; exit 2 ;;
esac
