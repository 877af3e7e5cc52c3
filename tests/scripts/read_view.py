# Starts the program in FOLDER, opens LOG there through its open dialog by keys, and prints
# what AT-SPI shows of the log view once it holds LINES lines: its name, states, text and the
# attributes of the first run. Run inside a D-Bus session, under an X server.
#   python3 read_view.py QUORVEL FOLDER LOG LINES
import os
import subprocess
import sys
import time

import pyatspi

binary, folder, log, lines = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


def wait_for(seconds, probe):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    sys.exit("timed out")


def view_of(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return pyatspi.findDescendant(app, lambda a: a is not None and a.name == "ログ")
    return None


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
program = subprocess.Popen([binary], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
try:
    window = wait_for(20, lambda: run("xdotool", "search", "--all", "--pid", str(program.pid),
                                      "--name", "^Quorvel$").split("\n")[0])
    time.sleep(0.5)
    run("xdotool", "windowactivate", "--sync", window)
    run("xdotool", "key", "--clearmodifiers", "alt+f")
    time.sleep(0.3)
    run("xdotool", "key", "o")
    wait_for(10, lambda: run("xdotool", "search", "--all", "--pid", str(program.pid),
                             "--name", "tail"))
    time.sleep(0.5)
    run("xdotool", "type", "--delay", "5", log)
    run("xdotool", "key", "Return")
    view = wait_for(20, lambda: view_of(program.pid))
    text = view.queryText()
    wait_for(10, lambda: text.getText(0, -1).count("\n") >= lines)
    states = view.getState()
    print("role:", view.getRoleName())
    print("read-only:", not states.contains(pyatspi.STATE_EDITABLE))
    print("multi-line:", states.contains(pyatspi.STATE_MULTI_LINE))
    print("count:", text.characterCount)
    print("attributes:", text.getAttributes(0)[0])
    print("text:")
    print(text.getText(0, -1), end="")
finally:
    program.terminate()
    program.wait()
