#!/usr/bin/env bash
# What the Orca screen reader makes of the real program (tests/scripts/hear_orca.py measure):
# how often the view has the focus after the open dialog, how many utterances come while
# following 10 lines a second for 10 s after one Up, and the time from a caret key to Orca's
# speech in the view against Qt's own QPlainTextEdit (the version dialog's text).
#   bash bench/orca_speech.sh BUILD_FOLDER
set -euo pipefail
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/tests/scripts/test_orca.sh" "$build/app/quorvel" "$build" "$here" measure
