#!/usr/bin/env bash
# What following a fast log costs with the X server's share: the real program (opened through
# its open dialog by keys) and `tail -F` in an xterm, in turn, round after round, under one
# Xvfb with openbox, each window W by H pixels, on a separate writer of RATE 100-byte lines a
# second. Over 10 s after 3 s of settling it sums the CPU time (utime + stime of
# /proc/PID/stat) of the program, or of xterm and its tail, and of the X server, and prints
# each round and the medians as percentages of a core.
#   [RATE=1000] [SIZE=640x480] bash bench/follow_vs_xterm.sh [BUILD_DIR [ROUNDS]]   (build, 3)
set -euo pipefail

build_dir=$(realpath "${1:-build}")
rounds=${2:-3}
rate=${RATE:-1000}
size=${SIZE:-640x480}
width=${size%x*}
height=${size#*x}
settle_s=3
measure_s=10
command -v xterm >/dev/null || { echo "xterm is not installed" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/support/realprogram.sh" "$build_dir" ""
server=${pids[0]}  # start_desktop's Xvfb

ticks() {  # pids...
    local total=0 pid stat
    for pid in "$@"; do
        stat=$(<"/proc/$pid/stat")
        read -r -a fields <<<"${stat##*) }"
        total=$((total + fields[11] + fields[12]))
    done
    echo "$total"
}

# One run: prints the percent of a core the follower and the X server took together.
measure() {  # quorvel | xterm
    local run=$work/run
    rm -rf "$run"
    mkdir -p "$run"
    local log=$run/follow.log
    "$writer" "$log" 100000 0.002 >/dev/null
    local measured=()
    if [ "$1" = quorvel ]; then
        printf '[SCREEN]\r\nleft = 0\r\ntop = 0\r\nright = %d\r\nbottom = %d\r\n' \
            "$width" "$height" >"$run/Quorvel.ini"
        open_log_in "${programs[0]}" "$run" "$log"
        measured=("$pid")
    else
        xterm -geometry 80x24+0+0 -e tail -F "$log" &
        pid=$!
        pids+=("$pid")
        wait_for 20 xdotool search --all --pid "$pid" --name . || { echo "no xterm" >&2; exit 1; }
        xdotool windowsize "$(xdotool search --all --pid "$pid" --name . | head -n 1)" \
            "$width" "$height"
        wait_for 10 pgrep -P "$pid" -x tail
        measured=("$pid" "$(pgrep -P "$pid" -x tail)")
    fi
    start_writer "$log" "$rate" $((settle_s + measure_s + 5)) "$settle_s"
    local before after start end
    start=$(date +%s%N)
    before=$(ticks "${measured[@]}" "$server")
    sleep "$measure_s"
    after=$(ticks "${measured[@]}" "$server")
    end=$(date +%s%N)
    kill "$writer_pid"
    wait "$writer_pid" 2>/dev/null || true
    kill -TERM "$pid"
    wait "$pid" || true
    awk -v t=$((after - before)) -v ns=$((end - start)) -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%.2f\n", 100 * t / hz / (ns / 1e9) }'
}

median() {
    sort -g | awk '{ r[NR] = $1 } END {
        print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}

declare -A cpu
for ((round = 1; round <= rounds; round++)); do
    order=(quorvel xterm)
    ((round % 2)) || order=(xterm quorvel)
    for which in "${order[@]}"; do
        c=$(measure "$which")
        cpu[$which]+="$c "
        printf 'round %d, %s + X server: %s %% of a core\n' "$round" "$which" "$c"
    done
done
for which in quorvel xterm; do
    printf 'median %s + X server: %s %% of a core (%d lines/s, %s)\n' "$which" \
        "$(tr ' ' '\n' <<<"${cpu[$which]}" | grep . | median)" "$rate" "$size"
done
