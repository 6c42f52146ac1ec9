#!/usr/bin/env bash
# Runs the desktop viewer (build/orvanta) on the default map on a virtual X
# server, in a copy of the run-time tree, and looks at its window: two
# screenshots taken a second apart with the camera still must show a drawn
# map (not a blank window) and differ inside the 3D view (the map's shader
# effects move). The spawn point is chosen at random and may face a plain
# wall, so the camera is turned with the mouse, a step at a time, until a
# moving effect is in view. Esc then closes the viewer with exit code 0.
set -euo pipefail

BUILD="${ORV_BUILD_DIR:-$(pwd)}"
VIEWER="$BUILD/orvanta"
GRAB="$BUILD/tools/xgrab/orv_xgrab"
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done
[ -x "$VIEWER" ] || { echo "FAIL: no viewer at $VIEWER"; exit 1; }
[ -x "$GRAB" ] || { echo "FAIL: no screenshot helper at $GRAB (needs libx11-dev, see scripts/setup.sh)"; exit 1; }
[ -f "$BUILD/data/map/T8dm6.bsp" ] || { echo "FAIL: no default map in $BUILD/data"; exit 1; }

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
for _ in $(seq 200); do
  wid="$(xdotool search --name '^Vastrel by Quorlan' 2>/dev/null | head -n1 || true)"
  [ -n "$wid" ] && break
  kill -0 "$viewer_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: the viewer window did not appear"; cat "$meta/viewer.out"; exit 1; }
alive() { kill -0 "$viewer_pid" 2>/dev/null || { echo "FAIL: the viewer stopped"; cat "$meta/viewer.out"; exit 1; }; }

# Compares two screenshots: prints "blank" when either shows (almost) a
# single colour, else "moved N" or "still", N being the pixels that differ
# clearly inside the 3D view. The overlay texts are left out: the hint line along
# the top and the statistics block at the bottom left (the frame rate in it
# changes by itself).
compare() {
  python3 - "$1" "$2" <<'EOF'
import sys

def ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", path
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + w * h * 3]

wa, ha, a = ppm(sys.argv[1])
wb, hb, b = ppm(sys.argv[2])
if (wa, ha) != (wb, hb):
    print("sizes differ")
    sys.exit(0)
w, h = wa, ha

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
alive
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool mousemove --window "$wid" 400 300 2>/dev/null || true

result=""
for step in $(seq 0 15); do
  alive
  if [ "$step" -gt 0 ]; then
    # A turn, then time for the camera to come to rest.
    xdotool windowfocus "$wid" 2>/dev/null || true
    for _ in 1 2 3 4; do xdotool mousemove_relative -- 80 0 2>/dev/null || true; sleep 0.05; done
    sleep 0.5
  fi
  "$GRAB" "$meta/a.ppm" "$wid" || { echo "FAIL: cannot take a screenshot"; exit 1; }
  sleep 1
  "$GRAB" "$meta/b.ppm" "$wid" || { echo "FAIL: cannot take a screenshot"; exit 1; }
  result="$(compare "$meta/a.ppm" "$meta/b.ppm")"
  case "$result" in
    blank) echo "FAIL: the window shows no map (step $step)"; exit 1 ;;
    moved*) echo "viewer_screens: shader effects move (step $step, $result pixels)"; break ;;
  esac
done
case "$result" in
  moved*) ;;
  *) echo "FAIL: no moving effect came into view while turning ($result)"; exit 1 ;;
esac

exited=0
for _ in 1 2 3; do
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
echo "viewer_screens: closed with Esc, exit code 0"
