# Sourced by the scripts that run the real program. Gives them a scratch folder $work with a
# home and a runtime folder of its own (HOME, XDG_RUNTIME_DIR), removed at exit together with
# every process whose id the script adds to pids; fail, wait_for and start_desktop.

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

# An X server of its own (Xvfb) with openbox on it, ready once the window manager answers;
# exports DISPLAY and XAUTHORITY. Xvfb picks a free display number itself (-displayfd): with
# xvfb-run -a, two scripts started together could pick the same number, and one of them was
# refused by the other's server. The server never resets (-noreset): by default it resets as
# its last client leaves, and a wmctrl probe that came and went before openbox connected had
# openbox refused during the reset.
start_desktop() {
    local cookie
    cookie=$(mcookie)
    export XAUTHORITY=$work/Xauthority
    : >"$XAUTHORITY"
    # The server takes every cookie in its file, whatever display the entry names.
    xauth -q add :0 . "$cookie"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 10 grep -qx '[0-9][0-9]*' "$work/display" ||
        fail "the X server did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=:$(<"$work/display")
    xauth -q add "$DISPLAY" . "$cookie"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 10 wmctrl -m || fail "the window manager did not start: $(cat "$work/openbox.log")"
}

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
