#!/usr/bin/env bash
# Runs a test program (its path and arguments) where Qt's accessibility is active, as under a
# screen reader: on the X platform, on an X server of its own with openbox, in a D-Bus session
# of its own whose AT-SPI bus is up before the program starts. Qt turns its accessibility on
# only once it has reached that bus; offscreen it never does, and QAccessible drops every
# event.
set -euo pipefail

for tool in Xvfb xauth mcookie openbox wmctrl dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
source "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
start_desktop
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Asking for the bus's address starts it (D-Bus activation of at-spi-bus-launcher).
dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null || { echo "FAIL: no AT-SPI bus" >&2; exit 1; }
    exec "$@"' atspi_session "$@"
