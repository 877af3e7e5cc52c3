# Sourced, with the script's own arguments (quorvel binary, build folder, source folder), by
# the scripts that run the real program on an X display with a window manager: gives them an
# X server of their own with openbox (scratch.sh's start_desktop), a scratch folder and the
# folder $work/start to start the program ($binary) in; then the program's window, its outer frame, the rectangle its
# settings file holds, its start and its end, its menus and dialogs.
binary=$(realpath "$1")
for tool in Xvfb xauth mcookie openbox xdotool wmctrl xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
export QT_QPA_PLATFORM=xcb
mkdir -p "$work/start"
start_desktop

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

framed() {
    xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='
}

# The main window of the program $1 once the window manager has framed it. Qt may name more
# than one of the program's windows "Quorvel"; only one is the frame's client.
framed_window_of() {
    local window
    for window in $(xdotool search --all --pid "$1" --name '^Quorvel$' 2>/dev/null); do
        framed "$window" && echo "$window" && return 0
    done
    return 1
}

# Sets wid once the program $pid has a framed main window.
wait_window() {
    wait_for 20 framed_window_of "$pid" ||
        fail "no framed window: $(xdotool search --all --pid "$pid" --name '' 2>/dev/null |
            while read -r w; do xwininfo -id "$w" | grep -E 'xwininfo|Map State'; done)"
    wid=$(framed_window_of "$pid")
}

rect_is() {
    [ "$(outer_rect "$1")" = "$2" ]
}

# Starts the program in the start folder; sets pid and wid once its window is framed.
start() {
    (cd "$work/start" && exec "$binary" "$@") >>"$work/quorvel.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_window
}

# Waits at most 10 s for the program to end by itself.
wait_end() {
    wait_for 10 bash -c "! kill -0 $pid" || fail "the program did not end"
    wait "$pid" || fail "the program ended with status $?"
}


# True when window $1's outer frame has its corner at $2, $3 and its client is $4 x $5.
placed() {
    local left top _ _ width height
    read -r left top _ _ < <(outer_rect "$1")
    width=$(xwininfo -id "$1" | awk '/^ *Width:/ {print $2}')
    height=$(xwininfo -id "$1" | awk '/^ *Height:/ {print $2}')
    [ "$left $top $width $height" = "$2 $3 $4 $5" ]
}

# Has the window manager move window $1's frame to $2, $3 and size its client to $4 x $5, and
# waits until it stands there.
place_window() {
    wmctrl -i -r "$1" -e "1,$2,$3,$4,$5"
    wait_for 5 placed "$@" || fail "the window manager did not place the window: $(outer_rect "$1")"
}

# A window of the program with the title $1, visible.
dialog_of() {
    xdotool search --all --pid "$pid" --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# True while one of the program's menus is open: a window shown past the window manager.
menu_shown() {
    local window
    for window in $(xdotool search --all --pid "$pid" --onlyvisible --name '' 2>/dev/null); do
        xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

# Opens the main window's menu with Alt and the key $1, and waits until it shows.
open_menu() {
    xdotool windowactivate --sync "$wid"
    xdotool key --clearmodifiers "alt+$1"
    wait_for 5 menu_shown || fail "the menu of Alt+$1 did not open"
}

# Returns once the program has handled every event the X server sent it so far: it handles
# them in order, so a menu opened by a key sent now shows only after they are all done.
caught_up() {
    open_menu s
    xdotool key Escape
    wait_for 5 bash -c "$(declare -f menu_shown); pid=$pid; ! menu_shown" ||
        fail "the menu did not close"
}
