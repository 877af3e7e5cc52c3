#!/usr/bin/env bash
# The real program under Xvfb and openbox, started with a file to open: the file is followed
# as if chosen in the open dialog (the title its path, its last lines in the view), whatever
# its name, a relative name taken from the start folder, where the settings file stays. A
# file that cannot be followed (a folder, a FIFO, a missing or unreadable file) shows
# "LogFile Open Error" with the path and the system's reason on a line of their own, which
# also goes to standard error, and two files the one-file message, over the window without a
# log.
# The box's text is read as a screen reader reads it, through AT-SPI. Each row waits for what
# it checks, never a set time.
# Arguments: quorvel binary, build folder, source folder.
set -euo pipefail

command -v xclip >/dev/null || { echo "FAIL: xclip is not installed" >&2; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "FAIL: python3-pyatspi is not installed" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/xwindow.sh"

# A D-Bus session of its own whose AT-SPI bus is up before the program starts, which then
# turns its accessibility on.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 grep -q . "$work/bus" || fail "the D-Bus session did not start"
export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null || fail "no AT-SPI bus"

# A framed window of the program whose title is exactly $1.
titled() {
    local window
    for window in $(xdotool search --all --pid "$pid" --name '' 2>/dev/null); do
        if framed "$window" && [ "$(xdotool getwindowname "$window")" = "$1" ]; then
            echo "$window"
            return 0
        fi
    done
    return 1
}

# Sets window to the program's framed window titled $1 once there is one.
wait_titled() {
    wait_for 20 titled "$1" || fail "no window titled '$1': $(cat "$work/quorvel.log")"
    window=$(titled "$1")
}

# True when selecting everything in window $1 and copying it puts $2 on the clipboard.
copies() {
    printf '' | xclip -i -selection clipboard
    xdotool windowactivate --sync "$1" key --clearmodifiers ctrl+a ctrl+c
    local try
    # Not wait_for: this runs inside one, and the two would share its counter.
    for try in $(seq 20); do
        [ -n "$(xclip -o -selection clipboard 2>/dev/null)" ] && break || sleep 0.1
    done
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$2" ]
}

# Runs the program in the start folder with the arguments given, as the user $runner says.
runner=()
launch() {
    (cd "$work/start" && exec "${runner[@]}" "$binary" "$@") >>"$work/quorvel.log" 2>&1 &
    pid=$!
    pids+=("$pid")
}

# Closes the main window, titled $1, and checks that the program ended well and kept its
# settings in the start folder only.
close_and_check() {
    wait_titled "$1"
    wmctrl -i -c "$window"
    wait_end
    [ -f "$work/start/Quorvel.ini" ] || fail "no settings file in the start folder"
    [ -z "$(find "$work" -name Quorvel.ini ! -path "$work/start/Quorvel.ini")" ] ||
        fail "a settings file outside the start folder: $(find "$work" -name Quorvel.ini)"
}

lines=$(printf '[00001] first\n[00002] second')
# The row's arguments follow the path the title must show.
shows_log() { # title, arguments...
    local title=$1
    shift
    launch "$@"
    wait_titled "$title"
    wait_for 10 copies "$window" "$lines" ||
        fail "$title: the view holds '$(xclip -o -selection clipboard 2>/dev/null)'"
    close_and_check "$title"
}

# The row's arguments follow the message the box must say. A second line of the message is
# also said on standard error.
shows_box() { # message, arguments...
    local message=$1
    shift
    : >"$work/quorvel.log"
    launch "$@"
    wait_titled quorvel
    local box=$window said
    said=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/read_box.py" "$pid") ||
        fail "$*: no box to read: $said"
    [ "$said" = "$message" ] || fail "$*: the box says '$said', not '$message'"
    if [[ "$message" == *$'\n'* ]]; then
        grep -qxF -- "${message#*$'\n'}" "$work/quorvel.log" ||
            fail "$*: standard error says '$(cat "$work/quorvel.log")'"
    fi
    xdotool windowactivate --sync "$box" key Return
    close_and_check Quorvel
}

# What the program says when it cannot open the file it shows as $1, for the error named $2
# (EISDIR, ...): the system's words in the language the locale gives them, as the program's.
open_error() { # path, error name
    local reason
    reason=$(/usr/bin/python3 -c '
import errno, locale, os, sys
try:
    locale.setlocale(locale.LC_ALL, "")
except locale.Error:
    pass
print(os.strerror(getattr(errno, sys.argv[1])))' "$2")
    printf 'LogFile Open Error\n%s: %s' "$1" "$reason"
}

mkdir -p "$work/start/sub" "$work/logs" "$work/logs/folder.log"
for name in "$work/logs/good.log" "$work/start/sub/relative.log" "$work/start/-dash.log" \
    "$work/start/"$'\xff\xfe'.log "$work/logs/secret.log"; do
    printf 'first\nsecond\n' >"$name"
done
chmod 000 "$work/logs/secret.log"
mkfifo "$work/logs/fifo.log"

shows_log "$work/logs/good.log" "$work/logs/good.log"
shows_log "$work/start/sub/relative.log" sub/relative.log
shows_log "$work/start/-dash.log" -- -dash.log
# Shown as Qt shows a name that is not UTF-8: each byte that is no character as U+FFFD.
shows_log "$work/start/"$'\xef\xbf\xbd\xef\xbf\xbd'.log $'\xff\xfe'.log
shows_box "$(open_error "$work/logs/folder.log" EISDIR)" "$work/logs/folder.log"
shows_box "$(open_error "$work/logs/fifo.log" ESPIPE)" "$work/logs/fifo.log"
shows_box "$(open_error "$work/logs/missing.log" ENOENT)" "$work/logs/missing.log"
shows_box "$(open_error "$work/start/sub/missing.log" ENOENT)" sub/missing.log
# File permissions do not bind root: the program then runs without the powers that pass them.
if [ "$(id -u)" = 0 ]; then
    runner=(setpriv --bounding-set=-dac_override,-dac_read_search --)
fi
shows_box "$(open_error "$work/logs/secret.log" EACCES)" "$work/logs/secret.log"
runner=()
shows_box "オープン出来るファイルは１つだけです" "$work/logs/good.log" sub/relative.log
echo "PASS"
