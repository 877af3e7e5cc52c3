#!/usr/bin/env bash
# The real program under Xvfb with the openbox window manager: the first start writes the
# default settings and opens at 0, 0, 640 x 480 (outer frame); a window moved, resized and
# closed by the window manager reopens at exactly that rectangle, start after start; always
# on top sets and clears _NET_WM_STATE_ABOVE through the menu; the settings and version dialogs
# ask for neither minimise nor maximise; SIGTERM and SIGHUP save the settings; a save that
# fails at SIGTERM is reported on standard error. It waits for what it checks, never a set time.
# Arguments: quorvel binary, build folder, source folder.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/xwindow.sh"

above() {
    xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}

# Toggles always on top through the Setting menu: Alt+S opens it, Up wraps to its last item.
toggle_topmost() {
    open_menu s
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
