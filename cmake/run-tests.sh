#!/usr/bin/env bash
# Runs every test of both builds (and each fuzz target briefly), prints each ctest summary and
# one closing line for the whole run; exits non-zero on any failure.
set -u
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
fuzz_seconds=${DOVI_FUZZ_SECONDS:-20}
jobs=${DOVI_TEST_JOBS:-8}
status=0
passed=0
failed=0

count() { # sums ctest's "N% tests passed, F tests failed out of T"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -n "$line" ]; then
    local f t
    f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    t=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
    passed=$((passed + t - f)); failed=$((failed + f))
  fi
}

builds="native windows"
[ "${1:-}" = "--fuzz-only" ] && builds=""
for build in $builds; do
  echo "== $build tests"
  log=build/$build-ctest.log
  ctest --test-dir build/$build -j"$jobs" --output-on-failure --timeout 900 >"$log" 2>&1 || status=1
  grep -vE '^ *(Start|[0-9]+/[0-9]+ Test) ' "$log" | sed -n '/tests passed/,$p;/FAILED\|Failed\|\*\*\*/p' | head -n 200
  count "$log"
done

if ls build/fuzz/fuzz/fuzz_* >/dev/null 2>&1; then
  echo "== fuzz targets, ${fuzz_seconds} s each, side by side"
  # An input slower than its target's time-out (fuzz/timeouts) fails the run as a crash does.
  timeout_of() {
    local t
    t=$(awk -v n="$1" '$1 == n { print $2; exit }' fuzz/timeouts)
    [ -n "$t" ] || t=$(awk '$1 == "default" { print $2; exit }' fuzz/timeouts)
    echo "${t:-2}"
  }
  pids=()
  names=()
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); corpus=fuzz/corpus/${name#fuzz_}
    work=build/fuzz/work-${name#fuzz_}; mkdir -p "$work"
    dirs="$work"; [ -d "$corpus" ] && dirs="$work $corpus"
    "$target" -max_total_time="$fuzz_seconds" -timeout="$(timeout_of "${name#fuzz_}")" -print_final_stats=0 \
      -artifact_prefix="build/fuzz/$name-" $dirs >build/fuzz/$name.log 2>&1 &
    pids+=($!); names+=("$name")
  done
  for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
      echo "$name: no findings"; passed=$((passed + 1))
    else
      if grep -q 'ERROR: libFuzzer: timeout' build/fuzz/$name.log; then
        echo "$name: FAILED: an input ran longer than $(timeout_of "${name#fuzz_}") s"
      else
        echo "$name: FAILED"
      fi
      tail -n 40 build/fuzz/$name.log; failed=$((failed + 1)); status=1
    fi
  done
fi

echo "$passed passed, $failed failed"
exit $status
