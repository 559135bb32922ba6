#!/bin/bash
# The text renderer's benchmark with GDI glyphs under Wine (bench/win32/engine_text_wine.cpp).
# Usage: bench/text_wine.sh [windows build folder]   (default build/windows; `make windows` first)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build/windows}" && pwd)
"$here/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
DOVI_BUILD_DIR=$build "$here/cmake/wine-run.sh" "$build/testbed/enginehost/dovi_bench_text.exe"
status=$?
"$here/cmake/wine-fixture.sh" stop "$build" >/dev/null
exit $status
