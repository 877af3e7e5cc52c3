# Prints, one a line, the texts of the message box the program PID shows, as a screen reader
# reads them through AT-SPI, once it shows one; fails when none shows within 20 seconds.
# Run where the program's AT-SPI bus is reachable.
#   python3 read_box.py PID
import sys
import time

import pyatspi

pid = int(sys.argv[1])


def box():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return pyatspi.findDescendant(
                app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_ALERT)
    return None


end = time.monotonic() + 20
while time.monotonic() < end:
    found = box()
    if found:
        labels = pyatspi.findAllDescendants(
            found, lambda a: a is not None and a.getRole() == pyatspi.ROLE_LABEL)
        print("\n".join(label.name for label in labels if label.name))
        sys.exit(0)
    time.sleep(0.1)
sys.exit("no message box")
