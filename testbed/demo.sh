#!/usr/bin/env bash
# The demo: runs dovi.exe under Wine as far as the client exists today, on an Xvfb of its own
# when there is no display, and shows what it did (its lines of the daily log).
set -u
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$top/build/windows
exe=$build/dovi.exe
[ -x "$exe" ] || { echo "demo: $exe is missing; run make windows" >&2; exit 1; }

"$top/cmake/wine-fixture.sh" start "$build" >/dev/null || exit 1
trap '"$top/cmake/wine-fixture.sh" stop "$build" >/dev/null' EXIT

log=$build/Game$(date +%Y%m%d).log
before=0
[ -f "$log" ] && before=$(wc -c < "$log")
echo "demo: starting dovi.exe under Wine"
DOVI_BUILD_DIR=$build "$top/cmake/wine-run.sh" "$exe"
rc=$?
echo "demo: dovi.exe ended with exit code $rc; its log lines ($log):"
if [ -f "$log" ]; then
  tail -c +"$((before + 1))" "$log" | iconv -f GBK -t UTF-8 | tr -d '\r'
fi
exit $rc
