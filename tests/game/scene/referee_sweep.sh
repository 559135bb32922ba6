#!/usr/bin/env bash
# The table scene against the stand-in server's referee, seed after seed: three games of every seed
# from FIRST to LAST, each seed in a process of its own (JOBS at once), checked as the referee round
# tests check a seed: the referee refuses nothing the scene asks, the scene never has to fetch the
# table again, its hand is the referee's whenever it is to play, the melds it shows are the
# referee's, its seats' points are the referee's meld points when a round ends, and every round
# reaches the settlement box. Each seed's output is kept in <build>/referee-sweep/seed-<n>.log.
#
#   tests/game/scene/referee_sweep.sh <native build> [FIRST=1] [LAST=200] [JOBS=3]
set -u
build=${1:?usage: referee_sweep.sh <native build> [first] [last] [jobs]}
first=${2:-1}
last=${3:-200}
jobs=${4:-3}
program="$build/tests/game_scene_referee_round"
[ -x "$program" ] || { echo "referee sweep: $program is not built" >&2; exit 2; }
logs="$build/referee-sweep"
rm -rf "$logs" && mkdir -p "$logs"

play() {
    DOVI_REFEREE_SEED=$1 "$2" --gtest_filter=RefereeRoundTest.TheSweepsSeed >"$3/seed-$1.log" 2>&1
    if [ $? -eq 0 ] && grep -q '^\[       OK \]' "$3/seed-$1.log"; then
        echo "seed $1: $(grep -m1 "^seed $1:" "$3/seed-$1.log" | cut -d: -f2-)"
    else
        echo "seed $1: FAILED (see $3/seed-$1.log)"
    fi
}
export -f play

seq "$first" "$last" | xargs -P "$jobs" -I{} bash -c 'play "$@"' _ {} "$program" "$logs" | sort -n -k2 | tee "$logs/summary.txt"
failed=$(grep -c 'FAILED' "$logs/summary.txt")
echo "referee sweep: seeds $first to $last, $failed failed"
[ "$failed" -eq 0 ]
