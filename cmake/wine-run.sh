#!/usr/bin/env bash
# Runs one Windows program under Wine with the environment of the test run:
# the build's own 32-bit prefix, the GBK code page, no debug output, and the Xvfb display that
# the `wine` test fixture started (cmake/wine-fixture.sh). Exit code is the program's.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
dovi_wine_env "${DOVI_BUILD_DIR:-$PWD}"
if [ -z "${DISPLAY:-}" ] && [ -f "$DOVI_WINE_STATE/display" ]; then
  export DISPLAY=":$(cat "$DOVI_WINE_STATE/display")"
fi
exec "$DOVI_WINE" "$@"
