#!/usr/bin/env bash
# The Orca screen reader itself, with Quorvel driven by keys as a blind user drives it: Orca
# hears the main window and the view after the open dialog, nothing but the line Up asked for
# while lines arrive, the pause, the find field's name, "見つかりません", following again and
# the last line on Alt+End (tests/scripts/hear_orca.py). Orca runs in a scratch home with a
# D-Bus session and an AT-SPI bus of its own; its speech goes through speech-dispatcher and
# espeak-ng into ALSA's null device. Skipped (77) where Orca, speech-dispatcher or espeak-ng
# is missing.
# Arguments: quorvel binary, build folder, source folder; with "measure" as a fourth, prints
# the measures of hear_orca.py instead of checking.
set -euo pipefail

binary=$(realpath "$1")
mode=${4:-check}
for tool in orca speech-dispatcher espeak-ng; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian $tool)"; exit 77; }
done
[ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] ||
    { echo "SKIP: speech-dispatcher has no espeak-ng module (Debian speech-dispatcher-espeak-ng)"; exit 77; }
/usr/bin/python3 -c 'import orca.debug, pyatspi, speechd' 2>/dev/null ||
    { echo "SKIP: Orca's Python modules do not load"; exit 77; }
for tool in Xvfb xauth mcookie openbox wmctrl xdotool dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# No sound card: every sound goes to ALSA's null device.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
cp -r /etc/speech-dispatcher "$work/speechd"
printf 'AudioOutputMethod "alsa"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n' \
    >>"$work/speechd/speechd.conf"
start_desktop
export QT_QPA_PLATFORM=xcb
dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null || { echo "FAIL: no AT-SPI bus" >&2; exit 1; }
    # It ends by itself a minute after its last client left, so that a run cut short (a
    # timeout, a kill) leaves no speech server behind; Orca connects within seconds.
    speech-dispatcher --run-single --timeout 60 --config-dir "$1/speechd" \
        --log-dir "$1" --pid-file "$1/speechd.pid" >"$1/speechd.out" 2>&1 &
    speechd=$!
    /usr/bin/python3 "$2/hear_orca.py" "$3" "$4" "$1"
    status=$?
    kill "$speechd" 2>/dev/null || true
    exit $status' test_orca "$work" "$(dirname "$(realpath "${BASH_SOURCE[0]}")")" "$mode" "$binary" ||
    { tail -n 300 "$work/orca.log" >&2 2>/dev/null || true; exit 1; }
