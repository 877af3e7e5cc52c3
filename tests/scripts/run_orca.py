# Runs the Orca screen reader in this process, its debug log written line by line to LOG, so
# that a test can wait for what it spoke. Orca's own launcher buffers that log and refuses to
# start while any other Orca of the same user runs anywhere on the machine.
#   python3 run_orca.py LOG PREFERENCES_FOLDER
import builtins
import sys

log, preferences = sys.argv[1], sys.argv[2]

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = builtins.open(log, "w", buffering=1)

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(preferences, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
