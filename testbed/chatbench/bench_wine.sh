#!/bin/bash
# Appending 1,000 tagged lines to the chat rich edit under Wine, time per line beside its anchors.
# Usage: bench_wine.sh <windows build folder> (starts and stops the build's wine fixture)
set -u
build=$(cd "${1:?windows build folder}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export DOVI_BUILD_DIR=$build
"$here/cmake/wine-fixture.sh" start "$build" >/dev/null
rm -f "$build/testbed/chatbench/chatbench.txt"
timeout 120 "$here/cmake/wine-run.sh" "$build/testbed/chatbench/dovi_chatbench.exe" 1000 >/dev/null 2>&1
cat "$build/testbed/chatbench/chatbench.txt" 2>/dev/null || echo "the chat bench did not report"
"$here/cmake/wine-fixture.sh" stop "$build" >/dev/null
