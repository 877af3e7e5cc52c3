#!/usr/bin/env bash
# What following a log costs the whole program: the real program under Xvfb with openbox opens
# a log through its open dialog by keys, a separate writer appends 110 lines a second of 100
# bytes, and over a quiet window of some seconds the script reads from /proc the CPU time of
# the process (utime + stime of /proc/PID/stat) and its wakeups (voluntary and non-voluntary
# context switches summed over /proc/PID/task/*/status). With a second program given, the two
# are run in turn, round after round, and the medians of both are printed. SHOWN=N in the
# environment has each program show the last N lines of a longer log on opening (the setting
# [TAIL] line), and waits until they are all shown (11 a tick) before measuring. RATE=N writes
# N lines a second instead; FIND=TEXT opens the find bar by keys (Ctrl+F) once the log is open
# and types TEXT, so that the bar counts and marks the lines as they arrive ("7 " is in a tenth
# of the writer's lines). SIZE=WxH opens the window W by H pixels (the setting [SCREEN]);
# THREADS=1 also prints each round's wakeups a second by thread name (/proc/PID/task/*/comm).
#   [SHOWN=N] [RATE=N] [FIND=TEXT] [SIZE=WxH] [THREADS=1]
#   bash bench/follow_cpu.sh [BUILD_DIR [ROUNDS [OTHER_QUORVEL]]]
#   (defaults: build, 5)
set -euo pipefail

build_dir=$(realpath "${1:-build}")
rounds=${2:-5}
rate=${RATE:-110}
find_text=${FIND:-}
shown=${SHOWN:-}
size=${SIZE:-}
threads_by_name=${THREADS:-}
settle_s=$((3 + ${shown:-0} / 110))
measure_s=10

source "$(dirname "${BASH_SOURCE[0]}")/support/realprogram.sh" "$build_dir" "${3:-}"

# CPU ticks of the process and the context switches of all its threads, as "ticks switches".
sample() {  # pid
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    # utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    local ticks=$((fields[11] + fields[12]))
    local switches
    switches=$(cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print s }')
    echo "$ticks $switches"
}

# The context switches of each thread, as "name switches" lines (a name for each thread id).
sample_threads() {  # pid
    local task
    for task in /proc/"$1"/task/*; do
        awk -v id="${task##*/}" -v name="$(cat "$task/comm" 2>/dev/null)" \
            '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 }
             END { gsub(/ /, "_", name); print id, name, s }' "$task/status" 2>/dev/null
    done
}

# Wakeups a second by thread name between two sample_threads, over NS nanoseconds.
thread_rates() {  # before after ns
    awk -v ns="$3" 'FNR == NR { before[$1] = $3; next }
        { by[$2] += $3 - before[$1]; count[$2]++ }
        END { for (n in by) printf "  %s (%d): %.1f/s\n", n, count[n], by[n] / (ns / 1e9) }' \
        <(echo "$1") <(echo "$2") | sort -t: -k2 -gr
}

# One run of a program: prints "cpu_percent wakeups_per_second threads".
measure() {  # program
    local run=$work/run
    rm -rf "$run"
    mkdir -p "$run"
    local log=$run/follow.log
    # Some 200 lines to start with, or as many more as are to be shown.
    "$writer" "$log" 100000 "$(awk -v n="${shown:-0}" 'BEGIN { print 0.002 + n / 100000 }')" >/dev/null
    if [ -n "$shown" ]; then printf '[TAIL]\r\nline = %d\r\n' "$shown" >>"$run/Quorvel.ini"; fi
    if [ -n "$size" ]; then
        printf '[SCREEN]\r\nleft = 0\r\ntop = 0\r\nright = %d\r\nbottom = %d\r\n' \
            "${size%x*}" "${size#*x}" >>"$run/Quorvel.ini"
    fi
    local pid
    open_log_in "$1" "$run" "$log"
    if [ -n "$find_text" ]; then
        xdotool key --clearmodifiers ctrl+f
        sleep 0.3
        xdotool type --delay 5 "$find_text"
    fi
    start_writer "$log" "$rate" $((settle_s + measure_s + 5)) "$settle_s"
    local before after start end
    start=$(date +%s%N)
    before=$(sample "$pid")
    local threads_before threads_after
    threads_before=$(sample_threads "$pid")
    sleep "$measure_s"
    after=$(sample "$pid")
    threads_after=$(sample_threads "$pid")
    end=$(date +%s%N)
    if [ -n "$threads_by_name" ]; then
        thread_rates "$threads_before" "$threads_after" $((end - start)) >&2
    fi
    local threads
    threads=$(ls /proc/"$pid"/task | wc -l)
    kill "$writer_pid"
    wait "$writer_pid" 2>/dev/null || true
    kill -TERM "$pid"
    wait "$pid" || true
    awk -v b="$before" -v a="$after" -v ns=$((end - start)) -v hz="$(getconf CLK_TCK)" \
        -v threads="$threads" 'BEGIN {
        split(b, x, " "); split(a, y, " "); s = ns / 1e9
        printf "%.2f %.0f %d\n", 100 * (y[1] - x[1]) / hz / s, (y[2] - x[2]) / s, threads }'
}

median() {
    sort -g | awk '{ r[NR] = $1 } END {
        print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}

declare -A cpu wake
for ((round = 1; round <= rounds; round++)); do
    order=("${!programs[@]}")
    # Alternate which program goes first.
    ((round % 2)) || order=($(printf '%s\n' "${order[@]}" | tac))
    for index in "${order[@]}"; do
        read -r c w t < <(measure "${programs[$index]}")
        cpu[$index]+="$c "
        wake[$index]+="$w "
        printf 'round %d, %s: %s %% of a core, %s wakeups/s, %s threads\n' "$round" \
            "${programs[$index]}" "$c" "$w" "$t"
    done
done
for index in "${!programs[@]}"; do
    printf 'median %s: %s %% of a core, %s wakeups/s\n' "${programs[$index]}" \
        "$(tr ' ' '\n' <<<"${cpu[$index]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${wake[$index]}" | grep . | median)"
done
