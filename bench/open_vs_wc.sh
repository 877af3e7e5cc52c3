#!/usr/bin/env bash
# Times opening a large log (count its lines and find its last 100, as the follower does)
# against `wc -l` on the same file, alternating the two, and prints the median ratios of wall
# time and of CPU time (user + system, all threads).
#   bash bench/open_vs_wc.sh [BUILD_DIR [GIB [ROUNDS [warm|cold|window]]]]
#     BUILD_DIR  defaults to ./build; GIB, the log's size, to 4; ROUNDS to 7
#     warm       the page cache holds the log (the default)
#     cold       the page cache is dropped before every run (needs root)
#     window     the real window under Xvfb: from the Return in the open dialog to the first
#                lines in the view, and the longest the window took to answer meanwhile
set -euo pipefail

build_dir=${1:-build}
gib=${2:-4}
rounds=${3:-7}
mode=${4:-warm}
open_log=$build_dir/bench/open_log
open_window=$build_dir/bench/open_window
[ -x "$open_log" ] || { echo "no $open_log: build the target open_log first" >&2; exit 1; }
if [ "$mode" = cold ] && ! [ -w /proc/sys/vm/drop_caches ]; then
    echo "cold: cannot drop the page cache (run as root)" >&2
    exit 1
fi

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
# 64 blocks, one of them with the long lines, repeated up to the size.
for ((block = 0; block < 64; block++)); do
    if ((block == 32)); then cat "$work/long"; else cat "$work/plain"; fi
done >"$work/group"
target=$((gib << 30))
group_size=$(stat -c %s "$work/group")
for ((size = 0; size < target; size += group_size)); do cat "$work/group"; done >"$log"
truncate -s "$target" "$log"
rm "$work/plain" "$work/long" "$work/group"
echo "log: $(stat -c %s "$log") bytes, $(nproc) cores, $mode"

prepare() {
    if [ "$mode" = cold ]; then
        sync
        echo 3 >/proc/sys/vm/drop_caches
    fi
}

# Prints "wall_ns cpu_ms" of one run of the command.
measure() {  # command...
    prepare
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >"$work/out"
    end=$(date +%s%N)
    awk -v wall=$((end - start)) '{ printf "%d %d\n", wall, ($1 + $2) * 1000 }' "$work/time"
}

median() {
    sort -g | awk '{ r[NR] = $1 } END { print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}

# Warm the page cache, and show what each one counts.
echo "wc -l:    $(wc -l <"$log") line feeds"
echo "open_log: $("$open_log" "$log")"

if [ "$mode" = window ]; then
    [ -x "$open_window" ] || { echo "no $open_window" >&2; exit 1; }
    command -v xvfb-run >/dev/null || { echo "window: needs xvfb-run" >&2; exit 1; }
    run_window() {
        xvfb-run -a -s "-screen 0 1280x1024x24" "$open_window" "$log" >"$work/out" 2>/dev/null
        cat "$work/out"
    }
    run_window >/dev/null
fi

wall_ratios=()
cpu_ratios=()
answers=()
for ((round = 1; round <= rounds; round++)); do
    for turn in 1 2; do
        if (((round + turn) % 2)); then
            read -r wc_ns wc_cpu < <(measure wc -l "$log")
        elif [ "$mode" = window ]; then
            # open_window prints the time to the first lines and the longest answer, in ms.
            read -r open_ms answer_ms < <(run_window)
            open_ns=$(awk -v m="$open_ms" 'BEGIN { printf "%d", m * 1e6 }')
            open_cpu=0
        else
            read -r open_ns open_cpu < <(measure "$open_log" "$log")
        fi
    done
    wall_ratios+=("$(awk -v o="$open_ns" -v w="$wc_ns" 'BEGIN { printf "%.3f", o / w }')")
    if [ "$mode" = window ]; then
        answers+=("$answer_ms")
        printf 'round %d: Return to lines %.1f ms, longest answer %s ms, wc -l %.1f ms, ratio %s\n' \
            "$round" "$(awk -v n="$open_ns" 'BEGIN { print n / 1e6 }')" "$answer_ms" \
            "$(awk -v n="$wc_ns" 'BEGIN { print n / 1e6 }')" "${wall_ratios[-1]}"
    else
        cpu_ratios+=("$(awk -v o="$open_cpu" -v w="$wc_cpu" 'BEGIN { printf "%.3f", o / (w ? w : 1) }')")
        printf 'round %d: open %.1f ms (cpu %d ms), wc -l %.1f ms (cpu %d ms), wall ratio %s, cpu ratio %s\n' \
            "$round" "$(awk -v n="$open_ns" 'BEGIN { print n / 1e6 }')" "$open_cpu" \
            "$(awk -v n="$wc_ns" 'BEGIN { print n / 1e6 }')" "$wc_cpu" "${wall_ratios[-1]}" \
            "${cpu_ratios[-1]}"
    fi
done
echo "median wall ratio open/wc -l: $(printf '%s\n' "${wall_ratios[@]}" | median)x"
if [ "$mode" = window ]; then
    echo "longest answer over all rounds: $(printf '%s\n' "${answers[@]}" | sort -g | tail -1) ms"
else
    echo "median cpu ratio open/wc -l: $(printf '%s\n' "${cpu_ratios[@]}" | median)x"
fi
