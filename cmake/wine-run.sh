#!/usr/bin/env bash
# Runs one Windows program under Wine with the environment of the test run:
# the build's own 32-bit prefix, the GBK code page, no debug output, and the Xvfb display that
# the `wine` test fixture started (cmake/wine-fixture.sh). Exit code is the program's.
# Usage: wine-run.sh <program> [arguments]. The build is DOVI_BUILD_DIR when set, else the one
# that holds the program, else the one that holds the current folder.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
if [ $# -eq 0 ]; then
  echo "usage: $0 <program> [arguments]" >&2
  exit 2
fi
if [ -n "${DOVI_BUILD_DIR:-}" ]; then
  where=$DOVI_BUILD_DIR
elif [ -f "$1" ]; then
  where=$1
else
  where=$PWD
fi
dovi_wine_env "$where" || exit 2
if [ -z "${DISPLAY:-}" ] && [ -f "$DOVI_WINE_STATE/display" ]; then
  export DISPLAY=":$(cat "$DOVI_WINE_STATE/display")"
fi
exec "$DOVI_WINE" "$@"
