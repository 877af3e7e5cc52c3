# Starts the program in FOLDER, opens LOG there through its open dialog by keys, and prints
# what AT-SPI shows of the main window (its role and name) and of the log view once it holds
# LINES lines: its name, states, the attributes of the first run, and the word, line and
# sentence at the start and at the end of the text. Then, as a screen reader follows the view,
# it appends a line to LOG and prints the text-inserted event the view sent for it, where the
# caret went and how many caret events came, and empties the view with the Setting menu's item,
# pressed through AT-SPI, and prints the text-removed and caret-moved events of that; last, the
# text the view showed before the line was appended.
# Run inside a D-Bus session whose AT-SPI bus is up, under an X server with a window manager.
#   python3 read_view.py QUORVEL FOLDER LOG LINES
import itertools
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

binary, folder, log, lines = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


def wait_for(seconds, probe, what):
    # The events reach the listener through GLib's main loop, run here between the probes.
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    sys.exit("timed out waiting for " + what)


def view_of(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return pyatspi.findDescendant(app, lambda a: a is not None and a.name == "ログ")
    return None


def menu_shown(pid):
    # A menu is a window shown past the window manager.
    windows = run("xdotool", "search", "--all", "--pid", str(pid), "--onlyvisible", "--name", "")
    return any("Override Redirect State: yes" in run("xwininfo", "-id", window)
               for window in windows.split())


def active_title():
    return run("xdotool", "getactivewindow", "getwindowname")


# Return until the log is open: a completion list may take the first one, and once the
# dialog is gone the main window ignores Return.
def open_by_return():
    run("xdotool", "key", "Return")
    return active_title() == log


# The view's events as (type, detail1, detail2, data), in the order they came.
events = []


def record(event):
    if event.source is not None and event.source.name == "ログ":
        events.append((event.type, event.detail1, event.detail2, event.any_data))


# Prints the first event of kind since index since that key takes, after what made it.
def report(cause, since, kind, key):
    found = [e for e in events[since:] if e[0] == kind and key(e)]
    if found:
        _, offset, length, data = found[0]
        changed = " %d %r" % (length, data) if kind.startswith("object:text-changed") else ""
        print("%s: %s %d%s" % (cause, kind, offset, changed))
    return found


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
program = subprocess.Popen([binary], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
try:
    window = wait_for(20, lambda: run("xdotool", "search", "--all", "--pid", str(program.pid),
                                      "--name", "^Quorvel$").split("\n")[0], "the window")
    wait_for(10, lambda: "=" in run("xprop", "-id", window, "_NET_FRAME_EXTENTS"),
             "the window manager to frame the window")
    run("xdotool", "windowactivate", "--sync", window)
    wait_for(10, lambda: active_title() == "Quorvel", "the window to be active")
    run("xdotool", "key", "--clearmodifiers", "alt+f")
    wait_for(10, lambda: menu_shown(program.pid), "the File menu")
    run("xdotool", "key", "o")
    wait_for(10, lambda: "tail" in active_title(), "the open dialog")
    run("xdotool", "type", "--delay", "5", log)
    wait_for(10, open_by_return, "the log to open")
    view = wait_for(20, lambda: view_of(program.pid), "the view in AT-SPI")
    text = view.queryText()
    wait_for(10, lambda: text.getText(0, -1).count("\n") >= lines, "the log's lines")
    states = view.getState()
    window = view.getApplication()[0]
    print("window:", window.getRoleName(), window.name)
    print("role:", view.getRoleName())
    print("read-only:", not states.contains(pyatspi.STATE_EDITABLE))
    print("multi-line:", states.contains(pyatspi.STATE_MULTI_LINE))
    print("count:", text.characterCount)
    print("attributes:", text.getAttributes(0)[0])
    shown = text.getText(0, -1)
    # The items a screen reader asks for at the start and the end; the program answers each
    # (a call that never returns times out in libatspi and ends this script) and goes on
    # answering.
    count = text.characterCount
    for name in ("WORD_START", "WORD_END", "LINE_START", "SENTENCE_START"):
        for offset in (0, count):
            item = text.getTextAtOffset(offset, getattr(pyatspi, "TEXT_BOUNDARY_" + name))
            print("%s at %d: %r %d %d" % (name, offset, *item))
    print("answers after:", text.characterCount)

    # Listened to once the keys are typed: while a client listens to events, Qt first offers
    # every key to AT-SPI, and the keys xdotool sends no longer opened the menus. Qt learns of
    # the listener a while later: the caret is moved through AT-SPI, back and forth, until
    # its event comes.
    pyatspi.Registry.registerEventListener(record, "object:text-changed:insert",
                                           "object:text-changed:delete",
                                           "object:text-caret-moved")
    offsets = itertools.cycle([0, 1])
    wait_for(20, lambda: text.setCaretOffset(next(offsets)) and report(
        "moved", 0, "object:text-caret-moved", lambda e: e[1] < 2), "the caret's move")

    # A writer appends a line: the view tells where it went and what it holds.
    count = text.characterCount
    since = len(events)
    with open(log, "a") as writer:
        writer.write("appended line\n")
    wait_for(20, lambda: report("append", since, "object:text-changed:insert",
                                lambda e: "appended line" in str(e[3])), "the inserted line")
    # The caret went behind it without a word: a reader hears of the caret only when the
    # user moves it. A caret event of the append would have been sent with its insertion.
    print("append: caret at %d, %d caret events" % (
        text.caretOffset, len([e for e in events[since:] if e[0] == "object:text-caret-moved"])))

    # Emptied through the Setting menu's item, pressed as a screen reader presses it.
    count = text.characterCount
    since = len(events)
    app = view.getApplication()
    clear = pyatspi.findDescendant(app, lambda a: a is not None and a.name == "表示ログクリア")
    actions = clear.queryAction()
    actions.doAction([actions.getName(i) for i in range(actions.nActions)].index("Press"))
    wait_for(10, lambda: report("clear", since, "object:text-changed:delete",
                                lambda e: e[2] == count), "the removed text")
    wait_for(10, lambda: report("clear", since, "object:text-caret-moved",
                                lambda e: e[1] == 0), "the caret at the start")
    print("text:")
    print(shown, end="")
finally:
    program.terminate()
    program.wait()
