#!/usr/bin/env bash
# The desktop viewer (build/orvanta) in a real window, on a virtual X server
# with a window manager, as on a desktop. What a window alone can show; the
# viewer's behaviour is tested through the headless back-end (tests/app).
#  - Without a display it ends within 2 seconds with a non-zero exit code
#    and a message on stderr that names the missing display (log.txt has the
#    shell's entry and no engine start); a display that does not exist is
#    named too.
#  - Installed (the program with its data folder beside it) and started from
#    a folder that holds nothing of the viewer's, it runs in its data folder:
#    the window (800 x 600) shows a frame of the default map with the
#    overlay text (the font was found), and log.txt is written there.
#  - Alt+Enter, and f11, go to full screen at the screen's size and back to
#    the window's size; --fullscreen starts there and Alt+Enter leaves it for
#    a window of --size.
#  - Esc closes it with exit code 0; log.txt holds the banner and header,
#    the engine's start and stop lines in order and the closing separator.
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

viewer_require openbox

run_bare() {
  local a b
  a=$(date +%s%N)
  rc=0
  (cd "$tree" && exec env -i PATH="$PATH" HOME="$meta" "$@" timeout 20 "$VIEWER") >"$meta/out" 2>"$meta/err" || rc=$?
  b=$(date +%s%N)
  took=$(((b - a) / 1000000))
  err="$(cat "$meta/err")"
}

run_bare
echo "no display: exit code $rc after $took ms: $err"
[ "$rc" != 0 ] || fail "without a display the viewer exited with 0"
[ "$rc" != 124 ] || fail "without a display the viewer ran until killed"
[ "$took" -lt 2000 ] || fail "without a display the viewer took $took ms to give up"
case "$err" in *"orvanta: cannot create the window: no display: DISPLAY is not set"*) ;;
  *) fail "the message does not name the missing display: $err" ;; esac
grep -qF "[WinMgr::WinMain] Error while creating the Window" "$tree/log.txt" || fail "log.txt lacks the shell's entry"
grep -qF "Engine Started" "$tree/log.txt" && fail "log.txt says the engine started"

run_bare DISPLAY=:77777
echo "display :77777: exit code $rc after $took ms: $err"
[ "$rc" != 0 ] && [ "$rc" != 124 ] || fail "with a display that does not exist the viewer exited with $rc"
case "$err" in *'cannot open the display ":77777"'*) ;; *) fail "the message does not name the display: $err" ;; esac

# The installed viewer, started from elsewhere.
rm -f "$tree/log.txt"
mkdir -p "$meta/inst" "$meta/elsewhere"
cp "$VIEWER" "$meta/inst/orvanta"
mv "$tree" "$meta/inst/data"
log="$meta/inst/data/log.txt"
viewer_xvfb
openbox --sm-disable >"$meta/openbox.log" 2>&1 &
extra_pids+=($!)

start_installed() {
  (cd "$meta/elsewhere" && exec "$meta/inst/orvanta" "$@") >"$meta/viewer.out" 2>&1 &
  viewer_pid=$!
  viewer_window 60
}

geometry() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p'; }

# True once the window has the size, within 5 seconds (the window manager
# takes its time on a loaded machine).
has_size() {
  local _
  for _ in $(seq 50); do
    [ "$(geometry)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Presses the keys (a chord such as alt+Return) as a hand does.
tap() {
  local keys=() k
  IFS=+ read -r -a keys <<<"$1"
  viewer_focus
  for k in "${keys[@]}"; do xdotool keydown "$k"; done
  sleep 0.12
  for ((k = ${#keys[@]} - 1; k >= 0; k--)); do xdotool keyup "${keys[k]}"; done
}

start_installed
loaded=0
for _ in $(seq 240); do
  if grep -qF '[World::Load] map "map/T8dm6.bsp" successfully loaded' "$log" 2>/dev/null; then
    loaded=1
    break
  fi
  viewer_alive || break
  sleep 0.1
done
[ "$loaded" = 1 ] || fail "started elsewhere, the viewer did not load the default map from its data folder"
[ ! -e "$meta/elsewhere/log.txt" ] || fail "the viewer wrote log.txt into the folder it was started from"

# A frame with the hint line: white text at the top-left.
seen=0
for _ in $(seq 50); do
  viewer_grab "$meta/shot.ppm"
  if python3 - "$LIB" "$meta/shot.ppm" <<'PY'; then
import sys
sys.path.insert(0, sys.argv[1])
import screen
img = screen.Image(sys.argv[2])
white = img.points(lambda r, g, b: min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 40, (10, 12, 120, 33))
sys.exit(0 if len(white) > 50 and img.colours((0, 40, img.width, img.height - 100)) >= 16 else 1)
PY
    seen=1
    break
  fi
  sleep 0.1
done
[ "$seen" = 1 ] || fail "the window shows no frame with the overlay text"

window_size="$(geometry)"
[ "$window_size" = 800x600 ] || fail "the window is $window_size, not 800x600"
screen_size="$(xdotool getdisplaygeometry | tr ' ' x)"
for keys in alt+Return F11; do
  tap "$keys"
  has_size "$screen_size" || fail "$keys: the window is $(geometry), not the screen's $screen_size"
  viewer_alive || fail "$keys: the viewer stopped"
  tap "$keys"
  has_size "$window_size" || fail "$keys again: the window is $(geometry), not $window_size as before"
done
viewer_close 60
echo "viewer_smoke: a frame with the overlay text; Alt+Enter and f11 go to full screen ($screen_size) and back"

python3 - "$log" <<'EOF'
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
EOF

# Started in full screen: Alt+Enter leaves it for a window of --size.
start_installed --fullscreen --size 640x480
has_size "$screen_size" || fail "--fullscreen: the window is $(geometry), not $screen_size"
tap alt+Return
has_size 640x480 || fail "--fullscreen, then Alt+Enter: the window is $(geometry), not 640x480"
viewer_close 60
echo "viewer_smoke: no display and a bad display end at once with a message; installed, it runs in its data folder; log.txt as expected"
