#!/usr/bin/env bash
# The real program under Xvfb and openbox, sent SIGTERM, SIGINT or SIGHUP at moments of its
# start: as soon as it catches them (before Qt has started), while the start-up warning box
# says that the settings file cannot be written (a folder that takes no file), and once the
# window is shown. Each time it ends with status 0, saving its settings where it could make
# them, and reporting the save it could not make on standard error, also when nobody reads
# that any more. It waits for each moment, never a set time.
# Arguments: quorvel binary, build folder, source folder.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/xwindow.sh"

# True once the program $pid itself (not the shell that starts it) catches SIGTERM.
catches_signals() {
    local mask
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$binary" ] || return 1
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
    [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}

# Waits for catches_signals without a pause: the moment comes within milliseconds.
wait_catching() {
    local end=$((SECONDS + 20))
    until catches_signals; do
        ((SECONDS < end)) || fail "the program never caught SIGTERM"
    done
}

warning_shown() {
    [ -n "$(xdotool search --all --pid "$pid" --onlyvisible --name '^警告$' 2>/dev/null)" ]
}

# Runs the program in folder $1, as the user $runner says, its standard error in $work/err.
runner=()
launch() {
    : >"$work/err"
    (cd "$1" && exec "${runner[@]}" "$binary") 2>"$work/err" &
    pid=$!
    pids+=("$pid")
}

# Sends SIG$1 and checks that the program ends by itself with status 0.
end_with() {
    kill "-$1" "$pid"
    wait_for 20 bash -c "! kill -0 $pid" || fail "SIG$1 at $moment: the program did not end"
    local status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "SIG$1 at $moment: status $status: $(cat "$work/err")"
}

# The warning's first line; the file and the reason the system gave follow on the next.
warning='警告: 設定ファイルが作成できませんでした'
# A complete file with a key the program does not keep: the save at the end drops it.
settings=$'[SCREEN]\r\nleft = 0\r\nright = 640\r\ntop = 0\r\nbottom = 480\r\nstale = 1\r\n'
for signal in TERM INT HUP; do
    for moment in caught window; do
        folder=$work/$signal-$moment
        mkdir -p "$folder"
        printf '%s' "$settings" >"$folder/Quorvel.ini"
        launch "$folder"
        if [ "$moment" = caught ]; then
            wait_catching
        else
            wait_window
        fi
        end_with "$signal"
        saved=$(cat "$folder/Quorvel.ini")
        [[ "$saved" == *'[SCREEN]'* && "$saved" != *stale* ]] ||
            fail "SIG$signal at $moment: the settings were not saved: $saved"
    done

    # A folder that takes no file: the start-up warning box, written to standard error too,
    # then the same warning on standard error alone from the save at the end, which nobody
    # watches; each with the file and the reason on the line after it.
    moment="the start-up warning"
    folder=$work/$signal-readonly
    mkdir -p "$folder"
    chmod 555 "$folder"
    # Folder permissions do not bind root: the program then runs without the powers that pass them.
    if [ "$(id -u)" = 0 ]; then
        runner=(setpriv --bounding-set=-dac_override,-dac_read_search --)
    fi
    launch "$folder"
    wait_for 20 warning_shown || fail "no start-up warning: $(cat "$work/err")"
    end_with "$signal"
    runner=()
    [ "$(grep -c "^$warning\$" "$work/err")" = 2 ] &&
        [ "$(grep -c "^$(realpath "$folder")/Quorvel.ini: " "$work/err")" = 2 ] ||
        fail "SIG$signal at $moment: standard error says: $(cat "$work/err")"
    [ -z "$(ls -A "$folder")" ] || fail "SIG$signal at $moment: left $(ls -A "$folder")"
done

# Standard error a pipe whose reader has gone: the warning of the save at the end cannot be
# written, and the program still ends in order with status 0.
moment="the start-up warning, standard error read by nobody"
folder=$work/closed-stderr
mkdir -p "$folder"
chmod 555 "$folder"
mkfifo "$work/err.fifo"
# Opened for reading and writing, so that neither end waits for the other; the program's end
# is its standard error, and it keeps no reader of its own.
exec {reader}<>"$work/err.fifo"
if [ "$(id -u)" = 0 ]; then
    runner=(setpriv --bounding-set=-dac_override,-dac_read_search --)
fi
(
    exec {reader}<&-
    cd "$folder" && exec "${runner[@]}" "$binary"
) 2>"$work/err.fifo" &
pid=$!
pids+=("$pid")
runner=()
exec {reader}<&-
: >"$work/err"
wait_for 20 warning_shown || fail "no start-up warning with standard error read by nobody"
end_with TERM
echo "PASS"
