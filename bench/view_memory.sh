#!/usr/bin/env bash
# The memory a shown line costs the whole program: the real program under Xvfb with openbox
# opens, through its open dialog by keys, a log of 10 000 lines of LENGTH bytes and one of 10
# lines, with 10 000 lines to show on opening; once all are shown (11 a tick) the script reads
# the resident set (VmRSS) of each and prints the difference per shown line.
#   bash bench/view_memory.sh [BUILD_DIR [LENGTH [OTHER_QUORVEL]]]   (defaults: build, 100)
set -euo pipefail

build_dir=$(realpath "${1:-build}")
length=${2:-100}
lines=10000
source "$(dirname "${BASH_SOURCE[0]}")/support/realprogram.sh" "$build_dir" "${3:-}"

# Opens a log of count lines in program and prints its resident set in KiB once all are shown.
resident() {  # program count
    local run=$work/run-$2
    rm -rf "$run"
    mkdir -p "$run"
    printf '[COLOR]\r\nfgcolor=0\r\nbgcolor=16777215\r\nlinecolor=8421504\r\nkeycolor=255\r\n[TAIL]\r\nline=%d\r\n[SCREEN]\r\nleft=0\r\nright=800\r\ntop=0\r\nbottom=600\r\n[KEYWORD]\r\nflag=0\r\n[FONT]\r\nsize=10\r\n' \
        "$lines" >"$run/Quorvel.ini"
    local log=$run/shown.log
    # The writer makes count lines at once: a rate of count a second for one second.
    "$writer" "$log" "$2" 1 "$length" >/dev/null
    local pid
    open_log_in "$1" "$run" "$log"
    # 11 lines a tick of 100 ms, and some time to spare.
    sleep $(($2 / 110 + 3))
    awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"
    kill -TERM "$pid"
    wait "$pid" || true
}

for program in "${programs[@]}"; do
    full=$(resident "$program" "$lines")
    few=$(resident "$program" 10)
    awk -v full="$full" -v few="$few" -v n="$lines" -v len="$length" -v p="$program" 'BEGIN {
        per = (full - few) * 1024 / (n - 10)
        printf "%s: %d KiB with %d lines of %d bytes, %d KiB with 10: %.0f B a line (%.2f x its bytes)\n",
            p, full, n, len, few, per, per / len }'
done
