#!/usr/bin/env bash
# Compares one Google Benchmark case in two builds of a benchmark, run in turn, round after
# round (which build goes first alternates), and prints each round's mean time and the median
# of the rounds for both.
#   bash bench/paired.sh BENCH_BEFORE BENCH_AFTER FILTER [ROUNDS]    (ROUNDS defaults to 5)
set -euo pipefail

before=$1
after=$2
filter=$3
rounds=${4:-5}

# One run: the case's mean real time over 3 repetitions, in the case's unit.
run() {  # benchmark
    "$1" --benchmark_filter="$filter" --benchmark_repetitions=3 --benchmark_format=csv \
        2>/dev/null | awk -F, '$1 ~ /_mean"?$/ { print $3 " " $5; exit }'
}

median() {
    sort -g | awk '{ r[NR] = $1 } END {
        print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}

times_before=()
times_after=()
for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
        read -r b unit < <(run "$before")
        read -r a unit < <(run "$after")
    else
        read -r a unit < <(run "$after")
        read -r b unit < <(run "$before")
    fi
    times_before+=("$b")
    times_after+=("$a")
    printf 'round %d: before %.2f %s, after %.2f %s\n' "$round" "$b" "$unit" "$a" "$unit"
done
printf 'median before: %s %s\n' "$(printf '%s\n' "${times_before[@]}" | median)" "$unit"
printf 'median after:  %s %s\n' "$(printf '%s\n' "${times_after[@]}" | median)" "$unit"
