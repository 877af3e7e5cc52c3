#!/usr/bin/env bash
# The real program under Xvfb with the openbox window manager: the first start writes the
# default settings and opens at 0, 0, 640 x 480 (outer frame); a window moved, resized and
# closed by the window manager reopens at exactly that rectangle, start after start; always
# on top sets and clears _NET_WM_STATE_ABOVE through the menu; SIGTERM and SIGHUP save the
# settings; a save that fails at SIGTERM is reported on standard error; a screen reader reads
# the log view through AT-SPI.
# Arguments: quorvel binary, build folder, source folder.
set -euo pipefail

binary=$(realpath "$1")
for tool in xvfb-run openbox xdotool wmctrl xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
if [ -z "${QUORVEL_E2E_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" \
        env QUORVEL_E2E_DISPLAY=1 bash "$0" "$binary" "${@:2}"
fi

source "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
export QT_QPA_PLATFORM=xcb
mkdir -p "$work/start"
start_window_manager

# The outer frame of window $1 as "left top width height".
outer_rect() {
    local x y w h
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    w=$(xwininfo -id "$1" | awk '/^ *Width:/ {print $2}')
    h=$(xwininfo -id "$1" | awk '/^ *Height:/ {print $2}')
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# The rectangle in the settings file as "left top width height".
stored_rect() {
    local file=$work/start/Quorvel.ini
    local left right top bottom
    left=$(sed -n 's/^left = \(-\{0,1\}[0-9]*\)\r$/\1/p' "$file")
    right=$(sed -n 's/^right = \(-\{0,1\}[0-9]*\)\r$/\1/p' "$file")
    top=$(sed -n 's/^top = \(-\{0,1\}[0-9]*\)\r$/\1/p' "$file")
    bottom=$(sed -n 's/^bottom = \(-\{0,1\}[0-9]*\)\r$/\1/p' "$file")
    echo "$left $top $((right - left)) $((bottom - top))"
}

window_of() {
    xdotool search --all --pid "$1" --name '^Quorvel$' 2>/dev/null | head -n 1
}

framed() {
    xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='
}

rect_is() {
    [ "$(outer_rect "$1")" = "$2" ]
}

# Starts the program in the start folder; sets pid and wid once its window is framed.
start() {
    (cd "$work/start" && exec "$binary" "$@") >>"$work/quorvel.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for 20 window_of "$pid" || fail "no window appeared"
    wid=$(window_of "$pid")
    wait_for 10 framed "$wid" || fail "the window manager did not frame the window"
}

# Waits at most 10 s for the program to end by itself.
wait_end() {
    wait_for 10 bash -c "! kill -0 $pid" || fail "the program did not end"
    wait "$pid" || fail "the program ended with status $?"
}

above() {
    xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}

# Toggles always on top through the Setting menu: Alt+S opens it, Up wraps to its last item.
toggle_topmost() {
    xdotool windowactivate --sync "$wid"
    xdotool key --clearmodifiers alt+s
    sleep 0.3
    xdotool key Up Return
}

# First start in an empty folder, with a log's path as argument: it opens nothing.
printf 'a line\n' >"$work/start/app.log"
start "$work/start/app.log"
[ -f "$work/start/Quorvel.ini" ] || fail "no settings file when the window showed"
expected=$(printf '%s\r\n' '[COLOR]' 'fgcolor = 0' 'bgcolor = 16777215' 'linecolor = 0' \
    'keycolor = 255' '[TAIL]' 'line = 100' '[SCREEN]' 'left = 0' 'right = 640' 'top = 0' \
    'bottom = 480' '[KEYWORD]' 'flag = 0' 'key1 = ' 'key2 = ' 'key3 = ' 'key4 = ' 'key5 = ' \
    'key6 = ' 'key7 = ' 'key8 = ' 'key9 = ' 'key10 = ' '[FONT]' 'size = 10')
[ "$(cat "$work/start/Quorvel.ini")" = "$expected" ] || fail "the first start wrote other settings"
wait_for 5 rect_is "$wid" "0 0 640 480" || fail "first start at $(outer_rect "$wid")"
[ "$(xdotool getwindowname "$wid")" = "Quorvel" ] || fail "a command-line path was opened"

# Always on top, twice, through the menu; the window stays where it is.
above && fail "above at start"
toggle_topmost
wait_for 5 above || fail "always on top did not set the above state"
toggle_topmost
wait_for 5 bash -c "! xprop -id $wid _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
    fail "always on top did not clear the above state"
rect_is "$wid" "0 0 640 480" || fail "always on top moved the window to $(outer_rect "$wid")"

# Moved and resized by the window manager, closed from it.
wmctrl -i -r "$wid" -e 1,210,160,700,520
wait_for 5 bash -c "[ \"\$(xwininfo -id $wid | awk '/^ *Width:/ {print \$2}')\" = 700 ]" ||
    fail "the window manager did not resize the window"
sleep 0.5
closed=$(outer_rect "$wid")
[ "${closed%% *}" = 210 ] || fail "moved to $closed"
wmctrl -i -c "$wid"
wait_end
[ "$(stored_rect)" = "$closed" ] || fail "closed at $closed, stored $(stored_rect)"

# Start after start at the same rectangle.
for round in 1 2; do
    start
    wait_for 5 rect_is "$wid" "$closed" || fail "start $round at $(outer_rect "$wid"), not $closed"
    sleep 0.5
    rect_is "$wid" "$closed" || fail "start $round drifted to $(outer_rect "$wid")"
    wmctrl -i -c "$wid"
    wait_end
    [ "$(stored_rect)" = "$closed" ] || fail "start $round stored $(stored_rect), not $closed"
done

# SIGTERM, and SIGHUP (the terminal that started it went away), end the program in order,
# saving where the window was.
for signal in TERM:40,30,500,400 HUP:60,50,520,410; do
    name=${signal%%:*}
    geometry=${signal#*:}
    start
    wmctrl -i -r "$wid" -e "1,$geometry"
    width=$(echo "$geometry" | cut -d, -f3)
    wait_for 5 bash -c "[ \"\$(xwininfo -id $wid | awk '/^ *Width:/ {print \$2}')\" = $width ]" ||
        fail "the window manager did not resize the window"
    sleep 0.5
    moved=$(outer_rect "$wid")
    kill "-$name" "$pid"
    wait_end
    [ "$(stored_rect)" = "$moved" ] || fail "SIG$name at $moved stored $(stored_rect)"
done

# SIGTERM with a save that cannot be written (no file may grow, as on a full disk): the warning
# goes to standard error, through a pipe that the limit does not stop, and the program ends
# without waiting on a box; the file keeps its old bytes and no new file is left.
cp "$work/start/Quorvel.ini" "$work/saved.ini"
(cd "$work/start" && trap '' XFSZ && ulimit -f 0 && exec "$binary") \
    2> >(cat >"$work/stderr.log") &
pid=$!
pids+=("$pid")
wait_for 20 window_of "$pid" || fail "no window appeared"
wid=$(window_of "$pid")
wait_for 10 framed "$wid" || fail "the window manager did not frame the window"
kill -TERM "$pid"
wait_end
wait_for 5 grep -q '警告: 設定ファイルが作成できませんでした' "$work/stderr.log" ||
    fail "no warning on standard error: $(cat "$work/stderr.log")"
cmp -s "$work/saved.ini" "$work/start/Quorvel.ini" || fail "the failed save changed the file"
[ "$(ls -A "$work/start")" = "$(printf 'Quorvel.ini\napp.log')" ] ||
    fail "left in the start folder: $(ls -A "$work/start")"
# A screen reader reads the log view through AT-SPI: a read-only multi-line text named ログ
# holding the shown lines, with the colours, size and family of its runs.
if /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    mkdir -p "$work/a11y"
    printf 'first line\nsecond line\n' >"$work/a11y/read.log"
    dbus-run-session -- /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/read_view.py" \
        "$binary" "$work/a11y" "$work/a11y/read.log" 2 >"$work/a11y.txt" 2>>"$work/quorvel.log" ||
        fail "AT-SPI did not show the view: $(cat "$work/a11y.txt")"
    grep -qx 'read-only: True' "$work/a11y.txt" || fail "the view is not read-only: $(cat "$work/a11y.txt")"
    grep -qx 'multi-line: True' "$work/a11y.txt" || fail "the view is not multi-line"
    grep -qx 'count: 39' "$work/a11y.txt" || fail "wrong character count: $(cat "$work/a11y.txt")"
    for attribute in fg-color bg-color size family-name; do
        grep -q "^attributes:.*$attribute" "$work/a11y.txt" || fail "no $attribute: $(cat "$work/a11y.txt")"
    done
    [ "$(sed -n '/^text:$/,$p' "$work/a11y.txt" | tail -n +2)" = "$(printf '[00001] first line\n[00002] second line')" ] ||
        fail "AT-SPI read: $(cat "$work/a11y.txt")"
else
    fail "python3-pyatspi is not installed"
fi
echo "PASS"
