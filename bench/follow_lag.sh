#!/usr/bin/env bash
# How far the real program's view falls behind a fast writer, and how long its window takes to
# answer meanwhile: the program under Xvfb with openbox opens a log of 200 lines through its
# open dialog by keys, then a separate writer appends 100-byte lines at each RATE for SECONDS,
# and a probe of AT-SPI (bench/support/lag_probe.py) reads the view's last line every 20 ms:
# the lag is the time since the writer wrote it (p50, p99, max), the answer the time the window
# took to answer that read (a stall of its event loop). At the end every line of the view is
# checked to carry the file's line number. Runs inside a D-Bus session of its own.
#   [RATES="1000 10000 100000"] [DURATION=30] [SIZE=WxH] bash bench/follow_lag.sh [BUILD_DIR]
set -euo pipefail

if [ -z "${FOLLOW_LAG_SESSION:-}" ]; then
    exec env FOLLOW_LAG_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
build_dir=$(realpath "${1:-build}")
rates=${RATES:-1000 10000 100000}
seconds=${DURATION:-30}
size=${SIZE:-640x480}
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed" >&2; exit 1; }
command -v dbus-run-session >/dev/null || { echo "dbus is not installed" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/support/realprogram.sh" "$build_dir" ""
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
probe=$(dirname "${BASH_SOURCE[0]}")/support/lag_probe.py

for rate in $rates; do
    run=$work/run
    rm -rf "$run"
    mkdir -p "$run"
    log=$run/follow.log
    "$writer" "$log" 100000 0.002 >/dev/null
    printf '[SCREEN]\r\nleft = 0\r\ntop = 0\r\nright = %d\r\nbottom = %d\r\n' \
        "${size%x*}" "${size#*x}" >"$run/Quorvel.ini"
    open_log_in "${programs[0]}" "$run" "$log"
    echo "$rate lines/s for $seconds s, $size:"
    /usr/bin/python3 "$probe" "$pid" "$log" "$writer" "$rate" "$seconds" \
        "$(wc -l <"$log")" | sed 's/^/  /'
    kill -TERM "$pid"
    wait "$pid" || true
done
