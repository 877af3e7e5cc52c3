#!/usr/bin/env bash
# The real program on a Wayland desktop: a headless weston compositor with XWayland. Left to
# choose, the program runs on X11 through XWayland, where its window can be placed; without
# an X display it runs natively on Wayland and says once on standard error that placement is
# not available. Both runs start, write their settings and end in order on SIGTERM.
# Skipped (exit 77) when weston, Xwayland or Qt's Wayland plugin is not installed.
# Arguments: the quorvel binary, the build directory, the source directory.
set -euo pipefail
binary=$(realpath "$1")

qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null) || qt_plugins=/usr/lib/$(gcc -print-multiarch)/qt6/plugins
for need in weston Xwayland xdotool; do
    command -v "$need" >/dev/null || { echo "SKIP: $need is not installed"; exit 77; }
done
if ! ls "$qt_plugins"/platforms/libqwayland-*.so >/dev/null 2>&1; then
    echo "SKIP: Qt's Wayland plugin is not installed"
    exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
export XDG_SESSION_TYPE=wayland
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY LANGUAGE

socket=quorvel-test
weston --backend=headless-backend.so --xwayland --socket="$socket" --width=1280 --height=1024 \
    --idle-time=0 --log="$work/weston.log" >/dev/null 2>&1 &
pids+=($!)
listening() { grep -q 'xserver listening on display :' "$work/weston.log"; }
wait_for 20 listening || fail "weston did not start with XWayland: $(cat "$work/weston.log")"
x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
wait_for 20 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston made no socket"
export WAYLAND_DISPLAY=$socket

# Once its window is up the program takes SIGTERM over; the kernel shows that in the mask of
# caught signals. The mask counts once the process runs the program: until then it is this
# shell's copy, which catches SIGTERM for its trap.
catches_sigterm() { # pid
    local mask
    [ "$(readlink "/proc/$1/exe")" = "$binary" ] || return 1
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((16#$mask >> (15 - 1)) & 1))
}

x_window_of() { # pid
    DISPLAY=$x_display xdotool search --all --pid "$1" --name '^Quorvel$' 2>/dev/null | head -n 1
}

start() { # folder, environment assignments...
    local folder=$work/$1
    shift
    mkdir -p "$folder"
    (cd "$folder" && exec env "$@" "$binary") 2>"$folder/stderr" &
    program=$!
    pids+=("$program")
    wait_for 30 catches_sigterm "$program" || fail "the program did not start: $(cat "$folder/stderr")"
}

stop() { # folder
    local code=0
    kill -TERM "$program"
    wait "$program" || code=$?
    [ "$code" -eq 0 ] || fail "the program ended with $code on SIGTERM: $(cat "$work/$1/stderr")"
    grep -q '^\[SCREEN\]' "$work/$1/Quorvel.ini" || fail "no settings were saved in $1"
}

# With XWayland's display at hand, the window is an X11 window and nothing is said.
start xwayland DISPLAY="$x_display"
has_x_window() { [ -n "$(x_window_of "$program")" ]; }
wait_for 10 has_x_window || fail "the program has no window on the X display $x_display"
[ ! -s "$work/xwayland/stderr" ] || fail "unexpected output: $(cat "$work/xwayland/stderr")"
stop xwayland

# Without an X display, the program runs natively and says once why it cannot be placed.
# Under the leak checker: Qt's Wayland plugin leaves its Wayland objects and a graphics
# driver's allocations, which it unloads before the check, so no suppression can name them;
# the program's own leaks are checked in every other run.
native=()
[ -z "${ASAN_OPTIONS:-}" ] || native=(ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0")
start native "${native[@]}"
! has_x_window || fail "the program without DISPLAY opened an X11 window"
stop native
[ "$(grep -c 'not available' "$work/native/stderr")" -eq 1 ] ||
    fail "the note on placement is not given once: $(cat "$work/native/stderr")"

echo "PASS: XWayland on $x_display, then native Wayland"
