#!/usr/bin/env bash
# The viewer's controls through its real desktop window, with the keys of
# data/conf/binds.txt, on a closed hall compiled here by mapc (2048 units
# square, walls 256 high, two player starts) and with a window manager
# running, as on a desktop:
#  - f12 writes a PNG into the user's pictures folder that matches the capture tool's
#    frame of the same view (all but the frame-rate figures);
#  - Alt+Enter, and f11, go to full screen at the screen's size and back to
#    the same window size; --fullscreen starts there;
# and, with the camera read by the debugger (skipped when it may not attach):
#  - walking into the north wall stops at it; after f (fly) the same walk
#    passes through it;
#  - r goes back to the player start, n on to the next one;
#  - = and - step the speed up and down;
#  - after m the mouse no longer turns the view, after m again it does.
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

MAPC="$BUILD/tools/mapc/mapc"
CAPTURE="$BUILD/tools/capture/orv_capture"
viewer_require openbox gdb
[ -x "$MAPC" ] || fail "no map compiler at $MAPC"
[ -x "$CAPTURE" ] || fail "no capture tool at $CAPTURE"

viewer_hall_map "$MAPC" "Control hall" "$tree/map/control_hall.bsp" "1024 1024 90" "512 512 0"

viewer_xvfb
openbox --sm-disable >"$meta/openbox.log" 2>&1 &
extra_pids+=($!)
sleep 1

start_viewer() {
  (cd "$tree" && exec "$VIEWER" "$@" map/control_hall.bsp) >"$meta/viewer.out" 2>&1 &
  viewer_pid=$!
  viewer_window 60
  # Loaded and at rest on the floor.
  local _
  for _ in $(seq 120); do
    grep -qF 'map "map/control_hall.bsp" successfully loaded' "$tree/log.txt" 2>/dev/null && break
    sleep 0.25
  done
  sleep 1.5
}

# Presses the keys (a chord such as alt+Return) as a hand does: down for a
# tenth of a second, then up in reverse order.
tap() {
  local keys=() k
  IFS=+ read -r -a keys <<<"$1"
  viewer_focus
  for k in "${keys[@]}"; do xdotool keydown "$k"; done
  sleep 0.12
  for ((k = ${#keys[@]} - 1; k >= 0; k--)); do xdotool keyup "${keys[k]}"; done
  sleep 0.4
}

geometry() {
  xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p'
}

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

# ---- screenshot against the capture tool's frame, and full screen
# The pointer may jump as the window manager places the window: for this
# run the mouse barely turns the view, so that the view is the one asked for.
cp "$tree/conf/binds.txt" "$meta/binds.txt"
printf '\nmouse_prec_x 0.00001\nmouse_prec_y 0.00001\n' >>"$tree/conf/binds.txt"
# The eye starts where it comes to rest on the floor (45.045 above it), so
# that the view is the same from the first frame, however slow the frames.
view=(--pos 1500 1200 45.045 --angles 5 -60)
start_viewer "${view[@]}"
tap F12
shots=("$XDG_PICTURES_DIR"/orvanta/control_hall_*.png)
[ -f "${shots[0]}" ] || fail "f12 wrote no screenshot into $XDG_PICTURES_DIR/orvanta (log: $(tail -n 3 "$tree/log.txt"))"
grep -qF "[Screenshot::Write] ${shots[0]} written" "$tree/log.txt" ||
  fail "log.txt does not name the screenshot"
cp "${shots[0]}" "$meta/viewer.png"

window_size="$(geometry)"
[ "$window_size" = 800x600 ] || fail "the window is $window_size, not 800x600"
screen_size="$(xdotool getdisplaygeometry | tr ' ' x)"
for keys in alt+Return F11; do
  tap "$keys"
  has_size "$screen_size" || fail "$keys: the window is $(geometry), not the screen's $screen_size"
  viewer_alive || fail "$keys: the viewer stopped"
  sleep 0.5
  tap "$keys"
  has_size "$window_size" || fail "$keys again: the window is $(geometry), not $window_size as before"
  sleep 0.5
done
echo "viewer_controls: Alt+Enter and f11 go to full screen ($screen_size) and back to $window_size"
viewer_close 60
cp "$meta/binds.txt" "$tree/conf/binds.txt"

"$CAPTURE" --data "$tree" --frames 90 "${view[@]}" map/control_hall.bsp "$meta/capture.png" >"$meta/capture.out" 2>&1 ||
  { cat "$meta/capture.out"; fail "the capture tool failed"; }
python3 - "$LIB" "$meta/viewer.png" "$meta/capture.png" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import png

a, b = png.read(sys.argv[2]), png.read(sys.argv[3])
if a[:2] != b[:2]:
    print("FAIL: the screenshot is %dx%d, the capture %dx%d" % (a[0], a[1], b[0], b[1]))
    sys.exit(1)
w, h = a[0], a[1]
# The statistics block (its frame rate differs) is left out: overlay
# (10, 400) to (200, 452), scaled from 640 x 480 to the frame.
sx, sy = w / 640.0, h / 480.0
# So is the line of the map, the eye and the mode at (10, 30): the eye is
# printed as the running viewer measured it, to the last digit.
skips = [(0, int(395 * sy), int(200 * sx), int(452 * sy)), (0, int(25 * sy), w, int(50 * sy))]
compared = differ = 0
for y in range(h):
    ra, rb = a[2][y], b[2][y]
    for x in range(w):
        if any(s[0] <= x < s[2] and s[1] <= y < s[3] for s in skips):
            continue
        compared += 1
        i = 3 * x
        if max(abs(ra[i] - rb[i]), abs(ra[i + 1] - rb[i + 1]), abs(ra[i + 2] - rb[i + 2])) > 24:
            differ += 1
colours = len(set(a[2][y][3 * x:3 * x + 3] for y in range(0, h, 7) for x in range(0, w, 7)))
print("screenshot against capture: %d of %d pixels differ (%.3f%%), %d colours" %
      (differ, compared, 100.0 * differ / compared, colours))
if colours < 50:
    print("FAIL: the screenshot shows no scene")
    sys.exit(1)
if differ > compared * 0.01:
    print("FAIL: the screenshot does not match the capture of the same view")
    sys.exit(1)
PY
echo "viewer_controls: f12 wrote $(basename "${shots[0]}"), which matches the capture tool's frame"

# ---- started in full screen: Alt+Enter leaves it for a window of --size
start_viewer --fullscreen --size 640x480
has_size "$screen_size" || fail "--fullscreen: the window is $(geometry), not $screen_size"
tap alt+Return
has_size 640x480 || fail "--fullscreen, then Alt+Enter: the window is $(geometry), not 640x480"
viewer_close 60
echo "viewer_controls: --fullscreen starts at $screen_size, Alt+Enter leaves it for 640x480"

# ---- the camera, read with the debugger
start_viewer --spawn 2 --pos 1024 1800 46 --angles 0 0
viewer_gdb_ok || skip "the debugger may not attach to the viewer (ptrace is not permitted here)"

# x, file y (z up), height, yaw, speed, flying, start
state() {
  local out
  out="$(gdb -batch -nx -p "$viewer_pid" \
    -ex 'printf "STATE %.3f %.3f %.3f %.6f %.4f %d %d\n", g_camera.position.x, -g_camera.position.z, g_camera.position.y, g_camera.yaw, g_camera.speed, (int)g_camera.freeFlight, g_spawnIndex' \
    2>&1 || true)"
  st="$(echo "$out" | sed -n 's/^STATE //p' | head -n1)"
  [ -n "$st" ] || { echo "$out" | tail -n 5; fail "the debugger could not read the camera"; }
}

hold() {
  viewer_focus
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
  sleep 0.4
}

state; placed="$st"
hold w 1.5
state; walked="$st"
tap f
state; flying="$st"
hold w 1.5
state; flown="$st"
tap f
state; walking="$st"
tap r
state; respawned="$st"
tap n
state; next="$st"
tap n
state; wrapped="$st"
tap equal
state; faster="$st"
tap minus
tap minus
state; slower="$st"
tap m
viewer_focus
xdotool mousemove_relative -- 80 0
sleep 0.4
state; released="$st"
tap m
viewer_focus
xdotool mousemove_relative -- 80 0
sleep 0.4
state; captured="$st"
viewer_close 60

python3 - "$placed" "$walked" "$flying" "$flown" "$walking" "$respawned" "$next" "$wrapped" "$faster" "$slower" \
  "$released" "$captured" <<'PY'
import math
import sys

names = ["placed", "walked", "flying", "flown", "walking", "respawned", "next", "wrapped", "faster", "slower",
         "released", "captured"]
s = {n: [float(v) for v in a.split()] for n, a in zip(names, sys.argv[1:])}
for n in names:
    x, y, z, yaw, speed, fly, start = s[n]
    print("%-9s x %7.1f  y %7.1f  height %6.1f  yaw %7.4f  speed %.4f  %s  start %d" %
          (n, x, y, z, yaw, speed, "fly" if fly else "walk", start))
problems = []


def need(cond, what):
    if not cond:
        problems.append(what)


need(abs(s["placed"][1] - 1800) < 1 and s["placed"][6] == 1, "--pos and --spawn 2 were not taken")
# The player box is 40 wide: walking stops 20 short of the wall at y 2048.
need(1990 <= s["walked"][1] <= 2029, "walking into the wall ended at y %.1f, not at the wall" % s["walked"][1])
need(s["flying"][5] == 1 and s["walked"][5] == 0, "f did not switch to flying")
need(s["flown"][1] > 2100, "flying did not pass through the wall (y %.1f)" % s["flown"][1])
need(s["walking"][5] == 0, "f again did not switch back to walking")
# The starts: the second (512, 512) is the one --spawn 2 chose; after it
# comes the first (1024, 1024), then the second again.
for n, (x, y), index in (("respawned", (512, 512), 1), ("next", (1024, 1024), 0), ("wrapped", (512, 512), 1)):
    need(abs(s[n][0] - x) < 1 and abs(s[n][1] - y) < 1 and s[n][6] == index,
         "%s: at %.1f %.1f, start %d, not at %s (start %d)" % (n, s[n][0], s[n][1], s[n][6], (x, y), index))
need(abs(s["faster"][4] - 0.3 * 1.25) < 1e-4, "= did not step the speed up (%.4f)" % s["faster"][4])
need(abs(s["slower"][4] - 0.3 / 1.25) < 1e-4, "- twice did not step the speed down (%.4f)" % s["slower"][4])
need(abs(s["released"][3] - s["slower"][3]) < 1e-6, "the released mouse turned the view")
need(s["captured"][3] - s["released"][3] > 0.05, "the captured mouse did not turn the view")
if problems:
    print("FAIL: " + "\nFAIL: ".join(problems))
    sys.exit(1)
PY
echo "viewer_controls: walls stop walking but not flying; r, n, =, - and m act as bound"
