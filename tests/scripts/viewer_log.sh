#!/usr/bin/env bash
# Runs the desktop viewer (build/orvanta) on a virtual X server, in a copy of
# the run-time tree, closes it with Esc and checks its exit code and log.txt:
# banner and header, the engine's start and stop lines, the closing separator.
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

# No screenshot is taken here: the screenshot helper is not needed.
viewer_require --no-grab
viewer_xvfb
viewer_start
# A loaded machine (sanitizers, parallel tests) may be slow to open the window
# and may still be loading the map when Esc is pressed: up to a minute each.
viewer_window 60

# Let it load the map and run frames, then press Esc in the window.
sleep 2
viewer_close 60
[ -f "$tree/log.txt" ] || fail "no log.txt"

python3 - "$tree/log.txt" <<'EOF'
import re
import sys

text = open(sys.argv[1], encoding="latin-1").read()
sep = "_" * 123
problems = []

def need(cond, what):
    if not cond:
        problems.append(what)

need(text.startswith("\n"), "the banner starts with an empty line")
need(re.search(r"\nBuild Date : [A-Z][a-z]{2} [1-9]\d? \d{4}\n\nAuthors\n", text), "Build Date line")
need(re.search(r"\n\t- Coding : Quorlan \[ \S+ \]\n\t- Design : Dessaly \[ \S+ \]\n" + sep + r"\n\nLog date : ", text),
     "credit lines")
need(re.search(r"\nLog date : [A-Z][a-z]+, [A-Z][a-z]+day \d{1,2} at \d\d:\d\d\n" + sep + "\n", text), "Log date line")

marks = [
    ("Starting Engine", "\nStarting Engine\n" + sep + "\n"),
    ("Engine Started", "\n" + sep + "\n\nEngine Started\n" + sep + "\n"),
    ("Shutdown", "\n[WinMgr::Shutdown] Shutting down engine...\n"),
]
last = -1
for name, mark in marks:
    at = text.find(mark)
    need(at > last, name + " in order")
    last = max(last, at)
need(text.count("[WinMgr::Shutdown]") == 1, "one shutdown line")
need(re.search(r"\n\[WinMgr::DestroyEngine\] Engine stopped at (?:[0-9]|1[0-9]|2[0-3]):[0-5][0-9]\n" + sep + r"\Z", text),
     "stop line, then a line feed and the separator at the very end")

if problems:
    print("FAIL: log.txt lacks: " + "; ".join(problems))
    print(text)
    sys.exit(1)
print("viewer_log: log.txt and exit code as expected")
EOF
