# What the Orca screen reader says while a blind user drives Quorvel by keys, read from
# Orca's debug log. Run inside a D-Bus session whose AT-SPI bus is up, under an X server with
# a window manager, with speech-dispatcher running:
#   python3 hear_orca.py check QUORVEL FOLDER
#       opens a log through the open dialog and checks what Orca says: the main window and
#       the view; nothing but the line Up asked for while lines arrive (10 a second for 5 s);
#       pausing with Scroll Lock; the find field's name; "見つかりません"; following again with
#       Ctrl+End; the last line on Alt+End.
#   python3 hear_orca.py measure QUORVEL FOLDER
#       prints the measures: utterances from the view while following 10 lines a second for
#       10 s after one Up; how often the view has the focus after the open dialog (20 opens);
#       key to speech of Up and Down in the view and in the version dialog's text (Qt's own
#       QPlainTextEdit), in turns, medians over 50 keys each: from the moment the key is sent
#       to the moment Orca logs what it speaks for it.
# Every wait is on what Orca logged or on the program's window, never a set time, except the
# pauses between keys that a person makes.
import os
import re
import statistics
import subprocess
import sys
import time

mode, binary, folder = sys.argv[1], sys.argv[2], sys.argv[3]
here = os.path.dirname(os.path.abspath(__file__))
orca_log = os.path.join(folder, "orca.log")
log = os.path.join(folder, "follow.log")
# The pause a person leaves between two keys.
HUMAN_PAUSE = 0.3
SPEECH = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'")
processes = []


def fail(message):
    try:
        said = [text for _, text in Speech().read()]
    except OSError:
        said = []
    sys.exit("FAIL: %s\nOrca said, from its start: %r" % (message, said))


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()


# The names Orca logs for the modifiers key() presses.
ORCA_KEY_NAMES = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}


def key(*keys):
    # As a person types: the modifiers go down first, each heard before the next key, and up
    # last, a little apart. Qt's bridge to the screen reader holds each key the program is
    # sent until Orca has answered for it and hands it on then, but takes a shortcut at once:
    # the last key of a shortcut pressed before Orca answered for its modifier reaches the
    # program before the modifier does, and an Alt handed on after Alt+F has opened the menu
    # closes it again. A busy Orca (the program under the sanitizers, a loaded machine)
    # answers late, so the next key waits until Orca has answered and caught up.
    for name in keys:
        *modifiers, last = name.split("+")
        for modifier in modifiers:
            answered = "^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT: '%s'" % ORCA_KEY_NAMES[modifier]
            before = orca_text().count(answered)
            run("xdotool", "keydown", modifier)
            wait_until(20, lambda: orca_text().count(answered) > before,
                       "Orca to answer for " + modifier)
            orca_quiet()
        run("xdotool", "key", last)
        for modifier in reversed(modifiers):
            time.sleep(0.05)
            run("xdotool", "keyup", modifier)


class Speech:
    """What Orca has spoken so far, as (seconds since midnight, text), in order."""

    def __init__(self):
        self.utterances = []
        self.offset = 0

    def read(self):
        with open(orca_log, encoding="utf-8", errors="replace") as stream:
            stream.seek(self.offset)
            chunk = stream.read()
        # Only whole lines: Orca may be writing the last one.
        end = chunk.rfind("\n") + 1
        self.offset += len(chunk[:end].encode("utf-8", errors="replace"))
        for line in chunk[:end].splitlines():
            match = SPEECH.match(line)
            if match:
                hours, minutes, seconds, text = match.groups()
                at = int(hours) * 3600 + int(minutes) * 60 + float(seconds)
                # Orca's echo of a key is logged as "'key ' {voice}", all else as "'text'{voice}"
                # or "'text' voice=name{voice}"; the echo is left out.
                if "' {" in text:
                    continue
                self.utterances.append((at, re.sub(r"'( voice=\w+)?\{.*$|'$", "", text)))
        return self.utterances

    def mark(self):
        return len(self.read())

    def since(self, mark):
        return [text for _, text in self.read()[mark:]]

    def wait(self, mark, what, seconds=20, pattern=None, required=True):
        """The first utterance after mark that holds what (or matches pattern); None when
        none came in time and it is not required."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for at, text in self.read()[mark:]:
                if (pattern and re.search(pattern, text)) or (not pattern and what in text):
                    return at, text
            time.sleep(0.05)
        if required:
            fail("Orca did not say %r; it said %r" % (what, self.since(mark)))
        return None


def wait_until(seconds, probe, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def now_of_day():
    return time.time() % 86400


def start(args, **kwargs):
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    processes.append(process)
    return process


def orca_text():
    with open(orca_log, encoding="utf-8", errors="replace") as stream:
        return stream.read()


def orca_logged(text):
    return text in orca_text()


def view_insertions_end():
    """Where each insertion into the view that Orca heard of ended (Orca's log cuts the text
    of an event short, not its offset and length)."""
    return [int(at) + int(length) for at, length in re.findall(
        r"object:text-changed:insert for \[text \| ログ\] in \[[^]]*\] \((\d+), (\d+),",
        orca_text())]


def orca_quiet(seconds=0.5, longest=30):
    """Waits until Orca has caught up: its log has not grown for a while (for longest seconds
    at most). Keys pressed while Orca lags behind reach the program late, and several at once."""
    size = -1
    end = time.monotonic() + longest
    while time.monotonic() < end:
        now = os.path.getsize(orca_log)
        if now == size:
            return
        size = now
        time.sleep(seconds)


def active_title():
    return run("xdotool", "getactivewindow", "getwindowname")


def menu(speech, letter, first_item, item):
    """Opens the menu of letter and, once Orca has read its first item, presses item."""
    mark = speech.mark()
    key("alt+" + letter)
    speech.wait(mark, first_item)
    orca_quiet()
    key(item)


def file_menu(speech, item):
    menu(speech, "f", "ログファイルを開く", item)


def open_log(speech):
    """Opens log through the open dialog by keys; returns the mark of Orca's speech before
    the dialog closed."""
    file_menu(speech, "o")
    wait_until(10, lambda: "tail" in active_title(), "the open dialog")
    mark = speech.mark()
    run("xdotool", "type", "--delay", "20", log)
    orca_quiet()

    # Return until the log is open: a completion list may take the first one.
    def opened():
        key("Return")
        orca_quiet()
        return run("xdotool", "search", "--all", "--pid", str(quorvel.pid), "--name", "^" + log + "$")

    wait_until(30, opened, "the log to open")
    return mark


def writer(rate):
    # A separate writer with real timing, numbering its lines on from the log's last.
    script = ("import sys, time\n"
              "n = sum(1 for _ in open(sys.argv[1]))\n"
              "while True:\n"
              "    n += 1\n"
              "    with open(sys.argv[1], 'a') as f: f.write('written %d\\n' % n)\n"
              "    time.sleep(1 / float(sys.argv[2]))\n")
    return start(["/usr/bin/python3", "-c", script, log, str(rate)])


def lines_in_log():
    with open(log) as stream:
        return sum(1 for _ in stream)


def follow_silently(speech, rate, seconds):
    """Up, then a writer for seconds; returns what Orca said from Up on."""
    before = lines_in_log()
    # The log's lines are in the view: Orca has heard of their insertion.
    with open(log) as stream:
        shown = sum(len("[%05d] %s\n" % (n + 1, line.rstrip("\n")))
                    for n, line in enumerate(stream))
    wait_until(20, lambda: shown in view_insertions_end(), "the log's lines in the view")
    time.sleep(HUMAN_PAUSE)
    mark = speech.mark()
    key("Up")
    speech.wait(mark, "line", pattern=r"written|line")
    pen = writer(rate)
    target = before + rate * seconds
    wait_until(seconds * 3, lambda: lines_in_log() >= target, "the writer")
    pen.kill()
    pen.wait()
    processes.remove(pen)
    # Orca has seen the last line arrive: its insertion is in Orca's log.
    last = "written %d" % lines_in_log()
    wait_until(20, lambda: orca_logged(last), "Orca to hear of the last line")
    return speech.since(mark)


with open(log, "w") as stream:
    stream.writelines("line %d\n" % n for n in range(1, 21))
for name in ("orca", "start"):
    os.makedirs(os.path.join(folder, name), exist_ok=True)
orca = start(["/usr/bin/python3", os.path.join(here, "run_orca.py"), orca_log,
              os.path.join(folder, "orca")])
try:
    speech = Speech()
    wait_until(30, lambda: os.path.exists(orca_log) and speech.read(), "Orca to start")
    mark = speech.mark()
    quorvel = start([binary], cwd=os.path.join(folder, "start"))
    window = wait_until(20, lambda: run("xdotool", "search", "--all", "--pid", str(quorvel.pid),
                                        "--name", "^Quorvel$"), "the window")
    # Qt's bridge to the screen reader starts with the program: on a busy machine the window
    # can be active before the bridge sends what it does, and Orca then hears nothing of it.
    # A box over the window and back, as a user would try, makes it heard.
    if not speech.wait(mark, "ログ", seconds=10, required=False):
        key("F1")
        speech.wait(mark, "ヘルプはインストールされていません。")
        key("Return")
        speech.wait(mark, "ログ")
    run("xdotool", "windowactivate", "--sync", window.split()[0])
    wait_until(10, lambda: active_title() == "Quorvel", "the window to be active")

    if mode == "check":
        mark = open_log(speech)
        # Back in the main window, titled with the log's path, with the focus in the view.
        # Orca says the window's title only when it knew of the dialog as a window of its own.
        wait_until(20, lambda: re.search(r"window:activate \[\w+ \| %s\]" % re.escape(log),
                                         orca_text()), "Orca to hear of the main window")
        speech.wait(mark, "ログ")
        said = follow_silently(speech, 10, 5)
        if len(said) != 1 or "line 20" not in said[0]:
            fail("following after Up, Orca said %r, not only line 20" % said)
        with open(log) as stream:
            last = stream.read().splitlines()[-1]
        # Each key and what Orca says for it; "type:" types the text after it. Esc leaves the
        # bar, and Scroll Lock's pause goes on until Ctrl+End.
        for step, said in [("Scroll_Lock", "一時停止中"), ("ctrl+f", "検索"),
                           ("type:nowhere", None), ("Return", "見つかりません"),
                           ("Escape", "ログ"), ("ctrl+End", "追従を再開"), ("alt+End", last)]:
            mark = speech.mark()
            if step.startswith("type:"):
                run("xdotool", "type", "--delay", "100", step[5:])
            else:
                key(step)
            if said:
                speech.wait(mark, said)
            time.sleep(HUMAN_PAUSE)
        print("PASS")
    else:
        opens = 20
        focused = 0
        for attempt in range(opens):
            mark = open_log(speech)
            if speech.wait(mark, "ログ", seconds=10, required=False):
                focused += 1
            time.sleep(HUMAN_PAUSE)
            file_menu(speech, "c")
            wait_until(10, lambda: run("xdotool", "search", "--all", "--pid", str(quorvel.pid),
                                       "--name", "^Quorvel$"), "the log to close")
            time.sleep(HUMAN_PAUSE)
        print("focus on the view after the open dialog: %d of %d" % (focused, opens))
        speech.wait(open_log(speech), "ログ")
        time.sleep(HUMAN_PAUSE)
        said = follow_silently(speech, 10, 10)
        print("utterances while following 10 lines/s for 10 s after Up: %d %r"
              % (len(said), said[:5]))

        def key_to_speech(keys):
            delays = []
            for name in keys:
                mark = speech.mark()
                sent = now_of_day()
                key(name)
                at, _ = speech.wait(mark, "", pattern=r".")
                delays.append((at - sent) * 1000)
                time.sleep(HUMAN_PAUSE)
            return delays

        # In turns, so that both see Orca and the machine alike: ten keys in the view, ten in
        # the version dialog's text, five times.
        # The view's caret is at the end, the version text's at the start.
        view, edit = [], []
        for turn in range(5):
            view += key_to_speech(["Up"] * 5 + ["Down"] * 5)
            mark = speech.mark()
            menu(speech, "h", "ﾊﾞｰｼﾞｮﾝ情報", "Return")
            speech.wait(mark, "バージョン情報")
            time.sleep(HUMAN_PAUSE)
            edit += key_to_speech(["Down"] * 5 + ["Up"] * 5)
            mark = speech.mark()
            key("Escape")
            speech.wait(mark, "ログ")
            time.sleep(HUMAN_PAUSE)
        print("key to speech, median of %d: view %.1f ms, QPlainTextEdit %.1f ms, ratio %.2f"
              % (len(view), statistics.median(view), statistics.median(edit),
                 statistics.median(view) / statistics.median(edit)))
finally:
    for process in reversed(processes):
        process.terminate()
    for process in processes:
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
