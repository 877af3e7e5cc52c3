# Sourced by the benchmark scripts that run the real program under Xvfb (after scratch.sh):
# open_log_in PROGRAM RUN_DIR LOG starts PROGRAM in RUN_DIR, opens LOG through its open dialog
# by keys as a user would, and sets pid once the window's title is the log's path.
open_log_in() {  # program run_dir log
    (cd "$2" && exec "$1") >>"$work/quorvel.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for 20 xdotool search --all --pid "$pid" --name '^Quorvel$' ||
        { echo "no window appeared" >&2; exit 1; }
    local wid
    wid=$(xdotool search --all --pid "$pid" --name '^Quorvel$' | head -n 1)
    sleep 0.5
    xdotool windowactivate --sync "$wid"
    xdotool key --clearmodifiers alt+f
    sleep 0.3
    xdotool key o
    wait_for 10 xdotool search --all --pid "$pid" --name 'tail' ||
        { echo "the open dialog did not appear" >&2; exit 1; }
    sleep 0.5
    xdotool type --delay 5 "$3"
    xdotool key Return
    wait_for 10 bash -c "[ \"\$(xdotool getwindowname $wid)\" = '$3' ]" ||
        { echo "the log was not opened" >&2; exit 1; }
}
