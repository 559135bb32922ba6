# Shared by the Wine wrapper and the fixture: the environment of every Wine run of a build.
# Usage: source wine-env.sh; dovi_wine_env <a folder of the build, or a program in it> || exit
# The build is the nearest folder at or above the path that holds CMakeCache.txt; a path outside
# any build is refused (a prefix is never made anywhere else).
dovi_find_build() {
  local path=$1
  if [ ! -e "$path" ]; then
    echo "wine-env: $path does not exist" >&2
    return 1
  fi
  [ -d "$path" ] || path=$(dirname "$path")
  path=$(cd "$path" && pwd -P) || return 1
  while [ ! -f "$path/CMakeCache.txt" ]; do
    if [ "$path" = "/" ]; then
      echo "wine-env: $1 is not inside a build folder (none of its folders holds CMakeCache.txt)" >&2
      return 1
    fi
    path=$(dirname "$path")
  done
  printf '%s\n' "$path"
}

dovi_wine_env() {
  local build
  build=$(dovi_find_build "$1") || return 1
  export DOVI_BUILD_ROOT=$build
  export WINEPREFIX=$build/wineprefix
  export WINEARCH=win32
  # No debug output, unless a run asks for channels of its own (DOVI_WINEDEBUG, say
  # -all,warn+heap for the heap's checks).
  export WINEDEBUG=${DOVI_WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LC_ALL=zh_CN.UTF-8
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
  export DOVI_WINE_STATE=$build/wine-state
  # Sound is real: the audio driver plays into ALSA's file plugin (cmake/alsa-capture.conf).
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$here/alsa-capture.conf"
  if [ -n "${DOVI_SOUND_CAPTURE:-}" ]; then
    mkdir -p "$(dirname "$DOVI_SOUND_CAPTURE")"
    export DOVI_SOUND_TRUNCATE=false
  fi
  if command -v wine >/dev/null 2>&1; then DOVI_WINE=$(command -v wine); else DOVI_WINE=/usr/lib/wine/wine; fi
  if command -v wineserver >/dev/null 2>&1; then DOVI_WINESERVER=$(command -v wineserver); else DOVI_WINESERVER=/usr/lib/wine/wineserver; fi
  export DOVI_WINE DOVI_WINESERVER
}
