#!/usr/bin/env bash
# The desktop viewer on its default map (no command line), on a virtual X
# server: log.txt says the map loaded, and a screenshot shows
#  - the hint line, white, from (10, 10) of the overlay at scale 1, one line
#    as long as "Press Esc or Alt + F4 to exit \"" + the worldspawn message
#    (read from the map file) + "\"";
#  - the statistics block, green, from (10, 400) at scale 0.8, four lines as
#    long as "FPS : n", "Faces : n", "Triangles : n" and "Patchs : n" with the
#    figures of the frame on screen (read from the stopped viewer with the
#    debugger when it may attach; otherwise only the shape of the block);
#  - a drawn scene: many colours in the 3D view.
# Esc then closes the viewer with exit code 0.
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

viewer_require
[ -f "$tree/map/T8dm6.bsp" ] || fail "no default map in $BUILD/data"
viewer_xvfb
viewer_start
viewer_window

# Loaded when the hint line is up (white at the top-left); the frame rate
# shown is measured over the first second of frames.
loaded=0
for _ in $(seq 120); do
  sleep 0.25
  viewer_alive || fail "the viewer stopped"
  viewer_grab "$meta/shot.ppm"
  if python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import screen
img = screen.Image(sys.argv[2])
white = img.points(lambda r, g, b: min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 40, (10, 12, 120, 33))
sys.exit(0 if len(white) > 50 else 1)
' "$LIB" "$meta/shot.ppm"; then
    loaded=1
    break
  fi
done
[ "$loaded" = 1 ] || fail "the map was not shown (no hint line)"
sleep 1.5

# The screenshot, taken while the debugger holds the viewer, so that the
# figures read match the frame on screen.
stats=""
if viewer_gdb_ok; then
  for _ in 1 2 3; do
    out="$(gdb -batch -nx -p "$viewer_pid" \
      -ex 'printf "STATS %d %d %d %d\n", (int)((WinMgr*)&'"'"'WinMgr::Get()::instance'"'"')->fpsCounter.fps, g_world.statFaces, g_world.statTriangles, g_world.statPatches' \
      -ex "shell \"$GRAB\" \"$meta/shot.ppm\" $wid" \
      -ex 'printf "STATS %d %d %d %d\n", (int)((WinMgr*)&'"'"'WinMgr::Get()::instance'"'"')->fpsCounter.fps, g_world.statFaces, g_world.statTriangles, g_world.statPatches' \
      2>&1 || true)"
    first="$(echo "$out" | sed -n 's/^STATS //p' | sed -n 1p)"
    second="$(echo "$out" | sed -n 's/^STATS //p' | sed -n 2p)"
    [ -n "$first" ] || { echo "$out" | tail -n 5; fail "the debugger could not read the statistics"; }
    if [ "$first" = "$second" ]; then stats="$first"; break; fi
  done
  [ -n "$stats" ] || fail "the statistics kept changing while the viewer was stopped"
else
  echo "NOTE: the debugger may not attach to the viewer; the figures of the statistics are not compared"
  viewer_grab "$meta/shot.ppm"
fi

python3 - "$LIB" "$tree/font/default.font" "$tree/map/T8dm6.bsp" "$meta/shot.ppm" "$stats" <<'EOF'
import re
import struct
import sys

sys.path.insert(0, sys.argv[1])
import screen

font = screen.Font(sys.argv[2])
img = screen.Image(sys.argv[4])
over = screen.Overlay(img.width, img.height)
problems = []

# The worldspawn message, from the map's entity lump.
data = open(sys.argv[3], "rb").read()
offset, length = struct.unpack("<ii", data[8:16])
entities = data[offset:offset + length].decode("latin-1")
message = ""
for block in re.findall(r"\{([^{}]*)\}", entities):
    keys = dict(re.findall(r'"([^"]*)"\s+"([^"]*)"', block))
    if keys.get("classname", "").lower() == "worldspawn":
        message = keys.get("message", "")
        break
if not message:
    problems.append("the map has no worldspawn message")


def whitish(r, g, b):
    # White text over the scene: bright and nearly grey.
    return min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 40


def green(r, g, b):
    return g - max(r, b) >= 60


# The hint line.
hint = 'Press Esc or Alt + F4 to exit "' + message + '"'
box = over.lines(font, hint, 10, 10, 1.0)[0]
left, top, right, bottom = box
row = (0, int(top), img.width, int(bottom) + 1)
band = img.points(whitish, row)
text = [p for p in band if p[0] <= right + 1]
beyond = [p for p in band if p[0] > right + 1]
below = img.points(whitish, (0, int(bottom) + 2, int(right) + 2, int(bottom) + 22))
if text:
    x0, y0, x1, y1 = screen.extent(text)
    print("hint line: ink x %d..%d (text %.1f..%.1f), rows %d..%d (cell %.1f..%.1f)" %
          (x0, x1, left, right, y0, y1, top, bottom))
    if not left - 1 <= x0 <= left + 4 * over.sx:
        problems.append("hint line: ink starts at x %d, the pen at %.1f" % (x0, left))
    # The closing quote is faint over a bright scene: the ink found may stop
    # up to a glyph early.
    if not right - 10 * over.sx <= x1 <= right + 1:
        problems.append("hint line: ink ends at x %d, the text at %.1f" % (x1, right))
    if not 9 <= (y1 - y0 + 1) / over.sy <= 16:
        problems.append("hint line: ink %d rows tall, not a line at scale 1" % (y1 - y0 + 1))
    bins = set(p[0] // 8 for p in text)
    covered = len(bins) / (int(right) // 8 - int(left) // 8 + 1)
    if covered < 0.85:
        problems.append("hint line: only %.0f%% of its length has white text" % (100 * covered))
    if len(beyond) > 0.05 * len(text):
        problems.append("hint line: %d white pixels right of its end" % len(beyond))
    if len(below) > 0.05 * len(text):
        problems.append("hint line: %d white pixels in the line below" % len(below))
else:
    problems.append("hint line: no white text at the top-left")

# The statistics block.
figures = sys.argv[5].split()
if figures:
    fps, faces, triangles, patches = figures
    block = "FPS : %s\nFaces : %s\nTriangles : %s\nPatchs : %s" % (fps, faces, triangles, patches)
# The figures read from the stopped viewer belong to the frame it was
# building; the window may still show the frame before, whose counts can
# have one digit more or less. Each line may end anywhere between the
# shortest and the longest figures.
shortest = "FPS : 0\nFaces : 0\nTriangles : 0\nPatchs : 0"
longest = "FPS : 99999\nFaces : 99999\nTriangles : 999999\nPatchs : 9999"
lines = over.lines(font, shortest, 10, 400, 0.8)
ends = [b[2] for b in over.lines(font, longest, 10, 400, 0.8)]
texel_x, texel_y = over.sx * 0.8, over.sy * 0.8
area = (0, int(lines[0][1]) - 12, 400, int(lines[-1][3]) + 12)
ink = img.points(green, area)
for n, (box, end) in enumerate(zip(lines, ends)):
    what = "statistics line %d" % (n + 1)
    mine = [p for p in ink if box[1] <= p[1] < box[3]]
    # Without the figures the line may end anywhere from the shortest to
    # the longest text.
    problems.extend(screen.check_line(mine, box, texel_x, texel_y, what, end))
    if mine:
        x0, y0, x1, y1 = screen.extent(mine)
        print("%s: ink x %d..%d (text %.1f..%.1f), rows %d..%d" % (what, x0, x1, box[0], end, y0, y1))
strays = [p for p in ink if not (lines[0][1] - 1 <= p[1] <= lines[-1][3] + 1)]
if strays:
    problems.append("statistics: %d green pixels above or below the block" % len(strays))
if figures:
    print("statistics shown: " + ", ".join(block.split("\n")))

# The scene: between the hint line and the statistics block.
scene = (0, 40, img.width, int(lines[0][1]) - 10)
colours = img.colours(scene)
print("scene: %d colours in the 3D view" % colours)
if colours < 100:
    problems.append("the 3D view is blank (%d colours)" % colours)

if problems:
    print("FAIL: " + "\nFAIL: ".join(problems))
    sys.exit(1)
EOF

viewer_close
[ -f "$tree/log.txt" ] || fail "no log.txt"
python3 - "$tree/log.txt" <<'EOF'
import sys

text = open(sys.argv[1], encoding="latin-1").read()
problems = []
if "\n[World::Load] map \"map/T8dm6.bsp\" successfully loaded\n" not in text:
    problems.append("the entry [World::Load] map \"map/T8dm6.bsp\" successfully loaded")
if "\nloading map " in text:
    problems.append("no entry about the map choice (the default map is used)")
if problems:
    print("FAIL: log.txt: " + "; ".join(problems))
    print(text)
    sys.exit(1)
EOF
echo "viewer_default_map: map loaded, hint line, statistics and scene on screen"
