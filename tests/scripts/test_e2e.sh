#!/usr/bin/env bash
# The real program under Xvfb with the openbox window manager: the first start writes the
# default settings and opens at 0, 0, 640 x 480 (outer frame); a window moved, resized and
# closed by the window manager reopens at exactly that rectangle, start after start; always
# on top sets and clears _NET_WM_STATE_ABOVE through the menu; SIGTERM and SIGHUP save the
# settings; a save that fails at SIGTERM is reported on standard error; Scroll Lock and the
# find bar keep a selection while a separate writer appends, and Scroll Lock follows again.
# Arguments: quorvel binary, build folder, source folder.
set -euo pipefail

binary=$(realpath "$1")
for tool in xvfb-run openbox xdotool wmctrl xprop xwininfo xclip; do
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

# Reading while a separate writer appends: Scroll Lock pauses following, the find bar selects
# a match, Esc closes the bar and reading goes on, so the match is still selected after many
# lines have arrived; Scroll Lock again follows the end. Seen through the clipboard.
active_is() {
    [ "$(xdotool getactivewindow getwindowname)" = "$1" ]
}
clipboard_is() {
    [ "$(xclip -o -selection clipboard)" = "$1" ]
}
# Empties the clipboard, then copies the view's selection.
copy_selection() {
    printf '' | xclip -i -selection clipboard
    xdotool key ctrl+c
}
copied() {
    [ -n "$(xclip -o -selection clipboard)" ]
}
lines_of() {
    wc -l <"$1"
}
log=$work/busy.log
{ printf 'first marker line\n'; printf 'line %d\n' $(seq 2 20); } >"$log"
start
xdotool windowactivate --sync "$wid"
xdotool key --clearmodifiers alt+f o
wait_for 10 active_is "tailするログファイル名を指定" || fail "no open dialog"
xdotool type --delay 5 "$log"
# Return until the log is open: a completion list may take the first one, and once the dialog
# is gone the main window ignores Return.
wait_for 10 bash -c "xdotool key Return; [ \"\$(xdotool getwindowname $wid)\" = '$log' ]" ||
    fail "the log was not opened"
wait_for 10 active_is "$log" || fail "the main window is not active after opening"
# Following: once the tail is shown the caret is behind its last line. Shift+Up selects that
# line; Down goes back to the end for the next try.
shows_last_line() {
    local try
    xdotool key shift+Up
    copy_selection
    # Not wait_for: this runs inside one, and the two would share its counter.
    for try in $(seq 20); do copied && break || sleep 0.1; done
    clipboard_is "$1" || { xdotool key Down; false; }
}
wait_for 10 shows_last_line '[00020] line 20' || fail "the log's last line is not shown"
xdotool key Scroll_Lock ctrl+f
xdotool type --delay 5 marker
xdotool key Return Escape
copy_selection
wait_for 5 clipboard_is marker || fail "the find bar did not select the match"
(
    n=21
    while :; do
        printf 'line %d\n' "$n" >>"$log"
        n=$((n + 1))
        sleep 0.05
    done
) &
writer=$!
pids+=("$writer")
written=$(lines_of "$log")
wait_for 10 bash -c "[ \$(wc -l <'$log') -ge $((written + 30)) ]" || fail "the writer stalled"
copy_selection
wait_for 5 clipboard_is marker || fail "reading lost the selection: '$(xclip -o -selection clipboard)'"
xdotool key Scroll_Lock
kill "$writer"
wait "$writer" || true
expected=$(printf '[%05d] %s' "$(lines_of "$log")" "$(tail -n 1 "$log")")
wait_for 10 shows_last_line "$expected" ||
    fail "not following the end: '$(xclip -o -selection clipboard)', not '$expected'"
wmctrl -i -c "$wid"
wait_end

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
echo "PASS"
