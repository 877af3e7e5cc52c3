#!/usr/bin/env bash
# Times opening a 1 GiB log (count its lines and find its last 100, as the follower does) against
# `wc -l` on the same file, alternating the two, and prints the median ratio.
#   bash bench/open_vs_wc.sh [BUILD_DIR [ROUNDS]]    (BUILD_DIR defaults to ./build)
set -euo pipefail

build_dir=${1:-build}
rounds=${2:-15}
open_log=$build_dir/bench/open_log
[ -x "$open_log" ] || { echo "no $open_log: build the target open_log first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-open-vs-wc.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/big.log

# About 900 KiB of log lines, every third one ended by CR LF.
make_block() {  # seed
    awk -v seed="$1" 'BEGIN {
        srand(seed)
        split("INFO DEBUG WARN ERROR TRACE", level, " ")
        for (i = 0; i < 12000; i++) {
            printf "2024-05-%02d %02d:%02d:%02d.%03d %-5s [worker-%d] request %d handled in %d ms%s",
                1 + i % 28, i % 24, i % 60, (i * 7) % 60, i % 1000, level[1 + int(rand() * 5)],
                int(rand() * 16), int(rand() * 1000000), int(rand() * 5000),
                (i % 3 == 0) ? "\r\n" : "\n"
        }
    }'
}
make_block 1 >"$work/plain"
# The same with two lines longer than one 9190-byte read: one LF, one CR LF.
{
    cat "$work/plain"
    head -c 20000 /dev/zero | tr '\0' 'x'
    printf '\n'
    head -c 30000 /dev/zero | tr '\0' 'y'
    printf '\r\n'
} >"$work/long"

target=$((1 << 30))
plain_size=$(stat -c %s "$work/plain")
long_size=$(stat -c %s "$work/long")
size=0
for ((block = 0; size < target; block++)); do
    if ((block % 200 == 100)); then
        cat "$work/long"
        size=$((size + long_size))
    else
        cat "$work/plain"
        size=$((size + plain_size))
    fi
done >"$log"
truncate -s "$target" "$log"
rm "$work/plain" "$work/long"
echo "log: $(stat -c %s "$log") bytes"

elapsed_ns() {  # command...
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
}

# Warm the page cache, and show what each one counts.
echo "wc -l:    $(wc -l <"$log") line feeds"
echo "open_log: $("$open_log" "$log")"

ratios=()
for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
        wc_ns=$(elapsed_ns wc -l "$log")
        open_ns=$(elapsed_ns "$open_log" "$log")
    else
        open_ns=$(elapsed_ns "$open_log" "$log")
        wc_ns=$(elapsed_ns wc -l "$log")
    fi
    ratio=$(awk -v o="$open_ns" -v w="$wc_ns" 'BEGIN { printf "%.3f", o / w }')
    ratios+=("$ratio")
    printf 'round %d: open %.1f ms, wc -l %.1f ms, ratio %s\n' "$round" \
        "$(awk -v n="$open_ns" 'BEGIN { print n / 1e6 }')" \
        "$(awk -v n="$wc_ns" 'BEGIN { print n / 1e6 }')" "$ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ r[NR] = $1 } END {
    print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')
echo "median ratio open/wc -l: ${median}x"
