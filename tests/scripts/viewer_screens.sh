#!/usr/bin/env bash
# Runs the desktop viewer (build/orvanta) on the default map on a virtual X
# server, in a copy of the run-time tree, and looks at its window: two
# screenshots taken a second apart with the camera still must show a drawn
# map (not a blank window) and differ inside the 3D view (the map's shader
# effects move). The spawn point is chosen at random and may face a plain
# wall, so the camera is turned with the mouse, a step at a time, until a
# moving effect is in view. Esc then closes the viewer with exit code 0.
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

viewer_require
[ -f "$tree/map/T8dm6.bsp" ] || fail "no default map in $BUILD/data"
viewer_xvfb
viewer_start
viewer_window

# Compares two screenshots: prints "blank" when either shows (almost) a
# single colour, else "moved N" or "still", N being the pixels that differ
# clearly inside the 3D view. The overlay texts are left out: the hint line along
# the top and the statistics block at the bottom left (the frame rate in it
# changes by itself).
compare() {
  python3 - "$LIB" "$1" "$2" <<'EOF'
import sys

sys.path.insert(0, sys.argv[1])
import screen

first, second = screen.Image(sys.argv[2]), screen.Image(sys.argv[3])
if (first.width, first.height) != (second.width, second.height):
    print("sizes differ")
    sys.exit(0)
w, h = first.width, first.height
a, b = first.pixels, second.pixels

def colours(px):
    seen = set()
    for i in range(0, len(px), 3 * 97):
        seen.add(px[i:i + 3])
    return len(seen)

if colours(a) < 16 or colours(b) < 16:
    print("blank")
    sys.exit(0)
# A camera at rest may still shift by a thousandth of a unit as it keeps
# contact with the floor, which changes filtered texels by a step or two:
# only larger changes count.
moved = 0
for y in range(h // 10, h * 8 // 10):
    row = y * w * 3
    for i in range(row, row + 3 * w, 3):
        if abs(a[i] - b[i]) > 12 or abs(a[i + 1] - b[i + 1]) > 12 or abs(a[i + 2] - b[i + 2]) > 12:
            moved += 1
print("moved %d" % moved if moved > 200 else "still")
EOF
}

# Let it load the map and come to rest on the floor.
sleep 4
viewer_alive || fail "the viewer stopped"
viewer_focus
xdotool mousemove --window "$wid" 400 300 2>/dev/null || true

result=""
for step in $(seq 0 15); do
  viewer_alive || fail "the viewer stopped"
  if [ "$step" -gt 0 ]; then
    # A turn, then time for the camera to come to rest.
    viewer_focus
    for _ in 1 2 3 4; do xdotool mousemove_relative -- 80 0 2>/dev/null || true; sleep 0.05; done
    sleep 0.5
  fi
  viewer_grab "$meta/a.ppm"
  sleep 1
  viewer_grab "$meta/b.ppm"
  result="$(compare "$meta/a.ppm" "$meta/b.ppm")"
  case "$result" in
    blank) fail "the window shows no map (step $step)" ;;
    moved*) echo "viewer_screens: shader effects move (step $step, $result pixels)"; break ;;
  esac
done
case "$result" in
  moved*) ;;
  *) fail "no moving effect came into view while turning ($result)" ;;
esac

viewer_close
echo "viewer_screens: closed with Esc, exit code 0"
