# The probe of follow_lag.sh: reads, through AT-SPI, the last line of the log view of the
# program PID while it follows LOG, and starts the WRITER (log_writer) that appends RATE
# 100-byte lines a second for SECONDS seconds, each "<n> " and letters, to a log that held
# FIRST lines. A thread of the probe looks at the file's size every millisecond and notes when
# each line was there. Every 20 ms the probe asks the view for its length and its last
# characters: the time the window takes to answer is a stall of its event loop, and the time
# since the file held the view's last line is the lag. Prints "lag p50 p99 max" and "answer
# p50 p99 max" in milliseconds, the rate the writer kept, and whether every line the view holds
# at the end carries the number the file gives it, in order.
#   python3 lag_probe.py PID LOG WRITER RATE SECONDS FIRST
import os
import re
import subprocess
import sys
import threading
import time

import pyatspi

pid, log, writer = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rate, seconds, first = int(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6])
LINE = re.compile(r"\[(\d+)\] (\d+) [a-z]*$")


def view_of():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return pyatspi.findDescendant(app, lambda a: a is not None and a.name == "ログ")
    return None


def last_line(text, count):
    for line in reversed(text.getText(max(0, count - 400), count).split("\n")):
        found = LINE.match(line)
        if found:
            return int(found.group(1)), int(found.group(2))
    return None


def percentiles(values):
    ordered = sorted(values)
    pick = lambda q: ordered[min(len(ordered) - 1, int(q * len(ordered)))]
    return "%.1f %.1f %.1f" % (pick(0.5), pick(0.99), ordered[-1])


view = None
for _ in range(100):
    view = view_of()
    if view is not None:
        break
    time.sleep(0.2)
if view is None:
    sys.exit("the view is not in AT-SPI")
text = view.queryText()

size_before = os.path.getsize(log)
# (time, writer's lines in the file) at each growth of the file.
grown = [(time.monotonic(), 0)]
watching = True


def watch_file():
    while watching:
        lines = (os.path.getsize(log) - size_before) // 100
        if lines != grown[-1][1]:
            grown.append((time.monotonic(), lines))
        time.sleep(0.001)


def written_at(n):
    low, high = 0, len(grown) - 1
    while low < high:
        middle = (low + high) // 2
        if grown[middle][1] >= n:
            high = middle
        else:
            low = middle + 1
    return grown[low][0]


watcher = threading.Thread(target=watch_file, daemon=True)
watcher.start()
start = time.monotonic()
writing = subprocess.Popen([writer, log, str(rate), str(seconds)])
lags, answers, misnumbered = [], [], 0
last = 0
# Until the writer is done and the view shows its last line, or 30 s more at most.
while True:
    asked = time.monotonic()
    count = text.characterCount
    shown = last_line(text, count)
    now = time.monotonic()
    answers.append(1000 * (now - asked))
    if shown is not None and shown[0] > first:
        number, n = shown
        if number != first + n:
            misnumbered += 1
        last = n
        if n <= grown[-1][1]:
            lags.append(max(0.0, 1000 * (asked - written_at(n))))
    if writing.poll() is not None and last >= (os.path.getsize(log) - size_before) // 100:
        break
    if now - start > seconds + 30:
        print("the view did not reach the writer's last line: %d of %d" % (last, rate * seconds))
        break
    time.sleep(0.02)

watching = False
written_for = grown[-1][0] - start

# The view's lines at the end: each numbered as the file numbers it, in order.
whole = text.getText(0, text.characterCount).split("\n")
numbers = [LINE.match(line) for line in whole]
numbers = [(int(m.group(1)), int(m.group(2))) for m in numbers if m]
gaps = sum(1 for a, b in zip(numbers, numbers[1:]) if b[0] != a[0] + 1)
# The log's first lines were written as "<number> ", the writer's as "<n> " after them.
wrong = sum(1 for number, n in numbers if number != (n if number <= first else first + n))
print("lag %s" % percentiles(lags))
print("answer %s" % percentiles(answers))
print("samples %d; the writer wrote %d lines in %.1f s" % (len(lags), grown[-1][1], written_for))
print("view at the end: %d lines, %d misnumbered, %d gaps; %d samples misnumbered"
      % (len(numbers), wrong, gaps, misnumbered))
