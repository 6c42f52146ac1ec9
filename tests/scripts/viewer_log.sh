#!/usr/bin/env bash
# Runs the desktop viewer (build/orvanta) on a virtual X server, in a copy of
# the run-time tree, closes it with Esc and checks its exit code and log.txt:
# banner and header, the engine's start and stop lines, the closing separator.
set -euo pipefail

BUILD="${ORV_BUILD_DIR:-$(pwd)}"
VIEWER="$BUILD/orvanta"
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done
[ -x "$VIEWER" ] || { echo "FAIL: no viewer at $VIEWER"; exit 1; }
[ -d "$BUILD/data" ] || { echo "FAIL: no run-time tree at $BUILD/data"; exit 1; }

meta="$(mktemp -d)"
tree="$meta/tree"
xvfb_pid=""
viewer_pid=""
cleanup() {
  if [ -n "$viewer_pid" ]; then kill "$viewer_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$meta"
}
trap cleanup EXIT

mkdir -p "$tree"
cp -r "$BUILD/data/." "$tree/"
rm -f "$tree/log.txt"

# A free display number is picked by the server itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$meta/display" 2>"$meta/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$meta/display" ] && break; sleep 0.1; done
[ -s "$meta/display" ] || { echo "FAIL: Xvfb did not start"; cat "$meta/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$meta/display")"

(cd "$tree" && exec "$VIEWER") >"$meta/viewer.out" 2>&1 &
viewer_pid=$!

wid=""
for _ in $(seq 600); do
  wid="$(xdotool search --name '^Vastrel by Quorlan' 2>/dev/null | head -n1 || true)"
  [ -n "$wid" ] && break
  kill -0 "$viewer_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: the viewer window did not appear"; cat "$meta/viewer.out"; exit 1; }

# Let it load the map and run frames, then press Esc in the window (there is
# no window manager: the focus is set directly).
sleep 2
exited=0
# A loaded machine (sanitizers, parallel tests) may still be loading the map:
# keep asking for up to a minute.
for _ in $(seq 12); do
  xdotool windowfocus "$wid" 2>/dev/null || true
  xdotool key Escape 2>/dev/null || true
  for _ in $(seq 50); do
    if ! kill -0 "$viewer_pid" 2>/dev/null; then exited=1; break; fi
    sleep 0.1
  done
  [ "$exited" = 1 ] && break
done
[ "$exited" = 1 ] || { echo "FAIL: Esc did not close the viewer"; exit 1; }

rc=0
wait "$viewer_pid" || rc=$?
viewer_pid=""
[ "$rc" = 0 ] || { echo "FAIL: exit code $rc"; cat "$meta/viewer.out"; exit 1; }
[ -f "$tree/log.txt" ] || { echo "FAIL: no log.txt"; exit 1; }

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
