#!/bin/bash
# Appending 1,000 tagged lines to the chat rich edit under Wine, time per line beside its anchors
# (bench/win32/framework_chat_wine.cpp).
# Usage: bench/chat_wine.sh [windows build folder]   (default build/windows; `make windows` first)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build/windows}" && pwd)
"$here/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
DOVI_BUILD_DIR=$build timeout 300 "$here/cmake/wine-run.sh" "$build/testbed/chatbench/dovi_bench_chat.exe" 1000
status=$?
"$here/cmake/wine-fixture.sh" stop "$build" >/dev/null
exit $status
