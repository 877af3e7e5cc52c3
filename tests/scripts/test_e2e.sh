#!/usr/bin/env bash
# The real program under Xvfb with the openbox window manager: the first start writes the
# default settings and opens at 0, 0, 640 x 480 (outer frame); a window moved, resized and
# closed by the window manager reopens at exactly that rectangle, start after start; always
# on top sets and clears _NET_WM_STATE_ABOVE through the menu; the settings and version dialogs
# ask for neither minimise nor maximise; SIGTERM and SIGHUP save the settings; a save that
# fails at SIGTERM is reported on standard error; a screen reader reads the log view through
# AT-SPI, asks for the word, line and sentence at its start and end, and hears of a line
# appended and of the view emptied; Scroll Lock and the find bar
# keep a selection while a separate writer appends, and Scroll Lock follows again. It waits
# for what it checks, never a set time.
# Arguments: quorvel binary, build folder, source folder.
set -euo pipefail

command -v xclip >/dev/null || { echo "FAIL: xclip is not installed" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/xwindow.sh"

above() {
    xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}

# Toggles always on top through the Setting menu: Alt+S opens it, Up wraps to its last item.
toggle_topmost() {
    open_menu s
    xdotool key Up Return
}

# First start in an empty folder: the settings are written before the window shows.
start
[ -f "$work/start/Quorvel.ini" ] || fail "no settings file when the window showed"
expected=$(printf '%s\r\n' '[COLOR]' 'fgcolor = 0' 'bgcolor = 16777215' 'linecolor = 0' \
    'keycolor = 255' '[TAIL]' 'line = 100' '[SCREEN]' 'left = 0' 'right = 640' 'top = 0' \
    'bottom = 480' '[KEYWORD]' 'flag = 0' 'key1 = ' 'key2 = ' 'key3 = ' 'key4 = ' 'key5 = ' \
    'key6 = ' 'key7 = ' 'key8 = ' 'key9 = ' 'key10 = ' '[FONT]' 'size = 10')
[ "$(cat "$work/start/Quorvel.ini")" = "$expected" ] || fail "the first start wrote other settings"
wait_for 5 rect_is "$wid" "0 0 640 480" || fail "first start at $(outer_rect "$wid")"
[ "$(xdotool getwindowname "$wid")" = "Quorvel" ] || fail "a log was opened at start"

# Always on top, twice, through the menu; the window stays where it is.
above && fail "above at start"
toggle_topmost
wait_for 5 above || fail "always on top did not set the above state"
toggle_topmost
wait_for 5 bash -c "! xprop -id $wid _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
    fail "always on top did not clear the above state"
rect_is "$wid" "0 0 640 480" || fail "always on top moved the window to $(outer_rect "$wid")"

# What the dialogs ask the window manager to offer: the settings dialog (the first item of the
# Setting menu that can be chosen) moving and closing, the version dialog resizing as well;
# neither minimising nor maximising. openbox offers minimise whatever the Motif hints say, so
# those are read as the window manager receives them; what it allows shows where it listens.
check_dialog_frame() { # menu key, title, resizable
    local dialog flags functions decorations allowed
    open_menu "$1"
    xdotool key Return
    wait_for 5 dialog_of "$2" || fail "the dialog $2 did not open"
    dialog=$(dialog_of "$2")
    wait_for 5 framed "$dialog" || fail "the window manager did not frame the dialog $2"
    read -r flags functions decorations _ < <(xprop -id "$dialog" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ,)
    ((flags & 0x1 && flags & 0x2)) || fail "$2 asks for no functions or decorations: $flags"
    ((functions & 0x4 && functions & 0x20)) || fail "$2 cannot be moved and closed: $functions"
    ((functions & 0x18)) && fail "$2 asks to be minimised or maximised: $functions"
    ((decorations & 0x60)) && fail "$2 asks for a minimise or maximise box: $decorations"
    allowed=$(xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS)
    grep -q _NET_WM_ACTION_MOVE <<<"$allowed" || fail "$2 cannot be moved: $allowed"
    grep -q _NET_WM_ACTION_CLOSE <<<"$allowed" || fail "$2 cannot be closed: $allowed"
    if [ "$3" = resizable ]; then
        grep -q _NET_WM_ACTION_RESIZE <<<"$allowed" || fail "$2 cannot be resized: $allowed"
    elif grep -q '_NET_WM_ACTION_RESIZE\|_NET_WM_ACTION_MAXIMIZE' <<<"$allowed"; then
        fail "$2 can be resized or maximised: $allowed"
    fi
    xdotool key Escape
    wait_for 5 bash -c "[ -z \"\$(xdotool search --all --pid $pid --onlyvisible --name '^$2\$' 2>/dev/null)\" ]" ||
        fail "Esc did not close the dialog $2"
}
check_dialog_frame s 設定 fixed
check_dialog_frame h バージョン情報 resizable

# Moved and resized by the window manager, closed from it.
place_window "$wid" 210 160 700 520
closed=$(outer_rect "$wid")
wmctrl -i -c "$wid"
wait_end
[ "$(stored_rect)" = "$closed" ] || fail "closed at $closed, stored $(stored_rect)"

# Start after start at the same rectangle.
for round in 1 2; do
    start
    wait_for 5 rect_is "$wid" "$closed" || fail "start $round at $(outer_rect "$wid"), not $closed"
    caught_up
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
    place_window "$wid" ${geometry//,/ }
    # A signal is no X event: it could overtake the last moves on their way in.
    caught_up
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
wait_window
kill -TERM "$pid"
wait_end
wait_for 5 grep -q '警告: 設定ファイルが作成できませんでした' "$work/stderr.log" ||
    fail "no warning on standard error: $(cat "$work/stderr.log")"
cmp -s "$work/saved.ini" "$work/start/Quorvel.ini" || fail "the failed save changed the file"
[ "$(ls -A "$work/start")" = Quorvel.ini ] ||
    fail "left in the start folder: $(ls -A "$work/start")"
# A screen reader reads the log view through AT-SPI: a read-only multi-line text named ログ
# holding the shown lines, with the colours, size and family of its runs; it hears where a
# line a writer appends goes in and where the caret goes, and what emptying the view removes.
if /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    mkdir -p "$work/a11y"
    printf 'first line\nsecond line\n' >"$work/a11y/read.log"
    dbus-run-session -- /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/read_view.py" \
        "$binary" "$work/a11y" "$work/a11y/read.log" 2 >"$work/a11y.txt" 2>>"$work/quorvel.log" ||
        fail "AT-SPI did not show the view: $(cat "$work/a11y.txt")"
    grep -qxF "window: frame $work/a11y/read.log" "$work/a11y.txt" ||
        fail "the main window is not a frame named by its title: $(cat "$work/a11y.txt")"
    grep -qx 'read-only: True' "$work/a11y.txt" || fail "the view is not read-only: $(cat "$work/a11y.txt")"
    grep -qx 'multi-line: True' "$work/a11y.txt" || fail "the view is not multi-line"
    grep -qx 'count: 39' "$work/a11y.txt" || fail "wrong character count: $(cat "$work/a11y.txt")"
    for attribute in fg-color bg-color size family-name; do
        grep -q "^attributes:.*$attribute" "$work/a11y.txt" || fail "no $attribute: $(cat "$work/a11y.txt")"
    done
    # The first word is the bracket before the number; the end, behind the last line break,
    # holds an empty last line.
    for item in "WORD_START at 0: '[' 0 1" "WORD_END at 0: '[' 0 1" \
        "LINE_START at 0: '[00001] first line\\n' 0 19" \
        "SENTENCE_START at 0: '[00001] first line\\n' 0 19" "WORD_START at 39: '' 39 39" \
        "WORD_END at 39: '' 39 39" "LINE_START at 39: '' 39 39" "SENTENCE_START at 39: '' 39 39" \
        'answers after: 39'; do
        grep -qxF "$item" "$work/a11y.txt" || fail "no item $item: $(cat "$work/a11y.txt")"
    done
    [ "$(sed -n '/^text:$/,$p' "$work/a11y.txt" | tail -n +2)" = "$(printf '[00001] first line\n[00002] second line')" ] ||
        fail "AT-SPI read: $(cat "$work/a11y.txt")"
    # The appended line went in at the end of the 39 characters, the caret behind it without
    # a caret event; the emptying removed all 61 from the start and put the caret there.
    for event in "append: object:text-changed:insert 39 22 '[00003] appended line\\n'" \
        'append: caret at 61, 0 caret events' \
        "clear: object:text-changed:delete 0 61 '[00001] first line\\n[00002] second line\\n[00003] appended line\\n'" \
        'clear: object:text-caret-moved 0'; do
        grep -qxF "$event" "$work/a11y.txt" || fail "no event $event: $(cat "$work/a11y.txt")"
    done
else
    fail "python3-pyatspi is not installed"
fi
echo "PASS"
