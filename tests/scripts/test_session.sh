#!/usr/bin/env bash
# The real program under Xvfb and openbox in a desktop session whose session manager speaks
# XSMP (tests/helpers/session_manager): a checkpoint writes the settings, the window's place
# included, and the program goes on; a checkpoint whose save fails is answered as failed, and
# the program goes on; the end of the session (a save for shutdown, then die) writes them
# again and ends the program with status 0, and one whose save fails is answered as failed
# and asks for the end to be called off, as Qt's one way to answer so does there.
# Skipped (exit 77) when the session manager could not be built (no libSM).
# Arguments: quorvel binary, build folder, source folder.
set -euo pipefail

manager=$(realpath "$2")/tests/session_manager
[ -x "$manager" ] || { echo "SKIP: no $manager: libsm-dev and libice-dev are needed"; exit 77; }
source "$(dirname "${BASH_SOURCE[0]}")/xwindow.sh"
# Folder and file permissions do not bind root: the program then runs without the powers that
# pass them, so that a start folder and a settings file made read-only make its saves fail.
if [ "$(id -u)" = 0 ]; then
    printf '#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search -- "%s" "$@"\n' \
        "$binary" >"$work/unprivileged"
    chmod +x "$work/unprivileged"
    binary=$work/unprivileged
fi
# Neither the start folder nor the settings file takes a write, or both do again.
saves_fail() {
    chmod 555 "$work/start"
    chmod 444 "$work/start/Quorvel.ini"
}
saves_work() {
    chmod 755 "$work/start"
    chmod 644 "$work/start/Quorvel.ini"
}
# The warning's first line; the file and the reason the system gave follow on the next.
warning='警告: 設定ファイルが作成できませんでした'

# The session manager reads its commands from a pipe the script keeps open on descriptor 3.
mkfifo "$work/commands"
"$manager" <"$work/commands" >"$work/manager.log" 2>&1 &
pids+=($!)
exec 3>"$work/commands"
said() { # line, how many times at least
    [ "$(grep -cx "$1" "$work/manager.log")" -ge "$2" ]
}
wait_for 10 grep -q '^SESSION_MANAGER=' "$work/manager.log" ||
    fail "the session manager did not start: $(cat "$work/manager.log")"
export SESSION_MANAGER
SESSION_MANAGER=$(sed -n 's/^SESSION_MANAGER=//p' "$work/manager.log")

# The program joins the session; the local save every new client is asked for saves nothing.
start
wait_for 10 said registered 1 || fail "the program did not join the session: $(cat "$work/manager.log")"
wait_for 10 said 'saved 1' 1 || fail "the program did not answer the first save"
defaults=$(stored_rect)

# A checkpoint: the settings file holds where the window stands, and the program goes on.
place_window "$wid" 120 90 600 450
# The session manager's messages come on a connection of their own and could overtake the moves.
caught_up
moved=$(outer_rect "$wid")
[ "$moved" != "$defaults" ] || fail "the window did not move from $defaults"
echo checkpoint >&3
wait_for 10 said 'saved 1' 2 || fail "no answer to the checkpoint: $(cat "$work/manager.log")"
[ "$(stored_rect)" = "$moved" ] || fail "the checkpoint at $moved stored $(stored_rect)"
kill -0 "$pid" 2>/dev/null || fail "the program ended at a checkpoint"
said closed 1 && fail "the program left the session at a checkpoint"
wait_for 5 placed "$wid" 120 90 600 450 || fail "the window changed after the checkpoint"

# A checkpoint whose save fails: answered as failed, the warning on standard error, the file as
# it was, and the program goes on.
saves_fail
kept=$(cat "$work/start/Quorvel.ini")
echo checkpoint >&3
wait_for 10 said 'saved 0' 1 || fail "no failed answer to the checkpoint: $(cat "$work/manager.log")"
said 'cancel asked' 1 && fail "a checkpoint asked for the end to be called off"
wait_for 5 grep -q "^$warning" "$work/quorvel.log" || fail "no warning: $(cat "$work/quorvel.log")"
[ "$(cat "$work/start/Quorvel.ini")" = "$kept" ] || fail "the failed save changed the file"
kill -0 "$pid" 2>/dev/null || fail "the program ended at a failed checkpoint"
saves_work

# The end of the session: the save for shutdown writes the settings, die ends the program.
place_window "$wid" 200 150 500 400
caught_up
moved=$(outer_rect "$wid")
echo shutdown >&3
wait_for 10 said 'saved 1' 3 || fail "no answer to the save for shutdown: $(cat "$work/manager.log")"
[ "$(stored_rect)" = "$moved" ] || fail "the save for shutdown at $moved stored $(stored_rect)"
wait_for 10 said die 1 || fail "the session manager sent no die"
wait_end
[ "$(stored_rect)" = "$moved" ] || fail "the end of the session at $moved stored $(stored_rect)"

# The end of a session whose save fails: answered as failed, with the request to call the end
# off that Qt joins to it; this session manager ends the program regardless.
start
wait_for 10 said registered 2 || fail "the program did not join the session again"
wait_for 10 said 'saved 1' 4 || fail "the program did not answer its first save"
saves_fail
echo shutdown >&3
wait_for 10 said 'saved 0' 2 || fail "no failed answer to the save for shutdown: $(cat "$work/manager.log")"
said 'cancel asked' 1 || fail "the failed save for shutdown did not ask to call the end off"
wait_for 10 said die 2 || fail "the session manager sent no die"
wait_end
saves_work
echo "PASS"
