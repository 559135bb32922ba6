# Shared by the Wine wrapper and the fixture: the environment of every Wine run of a build.
# Usage: source wine-env.sh; dovi_wine_env <build dir>
dovi_wine_env() {
  local build=$1
  # Look upwards for the build's root (the folder that holds CMakeCache.txt).
  while [ "$build" != "/" ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
  export DOVI_BUILD_ROOT=$build
  export WINEPREFIX=$build/wineprefix
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LC_ALL=zh_CN.UTF-8
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
  export DOVI_WINE_STATE=$build/wine-state
  if command -v wine >/dev/null 2>&1; then DOVI_WINE=$(command -v wine); else DOVI_WINE=/usr/lib/wine/wine; fi
  if command -v wineserver >/dev/null 2>&1; then DOVI_WINESERVER=$(command -v wineserver); else DOVI_WINESERVER=/usr/lib/wine/wineserver; fi
  export DOVI_WINE DOVI_WINESERVER
}
