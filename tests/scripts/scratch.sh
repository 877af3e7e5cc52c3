# Sourced by the scripts that run the real program. Gives them a scratch folder $work with a
# home and a runtime folder of its own (HOME, XDG_RUNTIME_DIR), removed at exit together with
# every process whose id the script adds to pids; fail, wait_for and start_window_manager.

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Retries a command every 0.1 s for at most $1 seconds.
wait_for() {
    local limit=$(($1 * 10))
    shift
    for ((i = 0; i < limit; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# openbox on the X display in DISPLAY, ready once it answers.
start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 10 wmctrl -m || fail "the window manager did not start"
}

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
