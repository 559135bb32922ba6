#!/bin/bash
# Frame rate and CPU time of the engine host under Wine (demo scene at 1024 x 768): dirty
# rectangles against full redraw, 50 and 200 moving sprites, a stretched logical size, and the
# CPU used while nothing moves (painting every due frame, and only changed frames).
# Usage: bench_wine.sh <windows build folder with a started wine fixture> <dovi_enginehost.exe>
set -u
build=${1:?windows build folder}
exe=${2:?dovi_enginehost.exe}
out=$(mktemp -d)
export DOVI_BUILD_DIR=$build
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
run() {
  name=$1; shift
  timeout 60 "$here/cmake/wine-run.sh" "$exe" "$@" --report "Z:${out//\//\\}\\$name.txt" >/dev/null 2>&1
  echo "$name: $(tr '\n' ' ' < "$out/$name.txt" 2>/dev/null)"
}
run dirty50 --sprites 50 --seconds 8 --measure-from 2000
run full50 --sprites 50 --full --seconds 8 --measure-from 2000
run dirty200 --sprites 200 --seconds 8 --measure-from 2000
run full200 --sprites 200 --full --seconds 8 --measure-from 2000
run stretch50 --sprites 50 --logical 780x720 --seconds 8 --measure-from 2000
run idle --seconds 8 --measure-from 2500
run idlelazy --lazy --seconds 8 --measure-from 2500
rm -rf "$out"
