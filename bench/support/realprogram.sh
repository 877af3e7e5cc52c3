# Sourced by the benchmarks of the real program, with BUILD_DIR and OTHER_QUORVEL (may be
# empty): sets programs (this build's quorvel, then the other one if given) and writer (the
# build's log_writer), checks that they and the tools are there, and starts an X server with
# openbox (scratch.sh's start_desktop) for the programs to open a log in (openlog.sh).
# start_writer starts the writer for a run.
programs=("$1/app/quorvel")
[ -n "$2" ] && programs+=("$(realpath "$2")")
writer=$1/bench/log_writer
for file in "${programs[@]}" "$writer"; do
    [ -x "$file" ] || { echo "no $file: build it first" >&2; exit 1; }
done
for tool in Xvfb xauth mcookie openbox xdotool wmctrl; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/scripts/scratch.sh"
source "$(dirname "${BASH_SOURCE[0]}")/openlog.sh"
export QT_QPA_PLATFORM=xcb
start_desktop

# Starts the writer appending RATE lines a second to LOG for SECONDS, as writer_pid, and waits
# SETTLE seconds for the follower to take its pace.
start_writer() {  # log rate seconds settle
    "$writer" "$1" "$2" "$3" &
    writer_pid=$!
    pids+=("$writer_pid")
    sleep "$4"
}
