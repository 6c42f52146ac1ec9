#!/usr/bin/env bash
# The desktop viewer given a map that does not exist, on a virtual X server:
#  - the first frame shows "[ Loading <path> ]" in red at (240, 220) of the
#    overlay and nothing else (the viewer runs under the debugger, stopped at
#    the start of World::Load, while that frame is on screen);
#  - the frames after the failed load show, in red at double size from
#    (10, 10), "Error : cannot load <path>" and on the next line "Press Esc
#    or Alt + F4 to exit", and above the sentence that says why (from
#    (10, 80) on, printed on stderr as well) nothing else: every other pixel
#    keeps the clear colour;
#  - Esc closes it with exit code 1 (the map of the command line could not
#    be loaded), and log.txt tells why the load failed.
# The path has blanks: the words of the command line are joined into one path.
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

viewer_require
viewer_xvfb

map_words=(map/no such map.bsp)
map_path="${map_words[*]}"

# Can the debugger run the viewer? (Tracing may be forbidden.)
use_gdb=0
if command -v gdb >/dev/null && gdb -batch -nx -ex run --args /bin/true 2>&1 | grep -q 'exited normally'; then
  use_gdb=1
fi

if [ "$use_gdb" = 1 ]; then
  # Run when the first frame stops in World::Load: screenshot, then go on.
  cat >"$meta/at_load.sh" <<EOF
wid="\$(xdotool search --name '^Vastrel by Quorlan' 2>/dev/null | head -n1)"
echo "\$wid" >"$meta/wid"
xdotool getwindowpid "\$wid" >"$meta/pid" 2>/dev/null || true
"$GRAB" "$meta/loading.ppm" "\$wid"
EOF
  # The leak checker cannot run in a traced process: off for this run only.
  (cd "$tree" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
     exec gdb -batch -nx -ex 'set startup-with-shell off' -ex 'set pagination off' \
     -ex 'break World::Load' -ex 'run' -ex "shell bash $meta/at_load.sh" -ex 'delete' -ex 'continue' \
     --args "$VIEWER" "${map_words[@]}") >"$meta/viewer.out" 2>&1 &
  gdb_pid=$!
  extra_pids+=("$gdb_pid")
  for _ in $(seq 300); do
    [ -s "$meta/loading.ppm" ] && break
    kill -0 "$gdb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$meta/loading.ppm" ] || fail "no screenshot of the first frame (did the viewer stop in World::Load?)"
  wid="$(cat "$meta/wid")"
  # The viewer itself goes first at clean-up, then the debugger.
  if [ -s "$meta/pid" ]; then extra_pids=("$(cat "$meta/pid")" "${extra_pids[@]}"); fi
else
  echo "NOTE: the debugger cannot run the viewer here; the first frame is not looked at"
  viewer_start "${map_words[@]}"
  viewer_window
fi

# The error screen: wait until a frame after the load has been drawn.
shown=0
for _ in $(seq 60); do
  sleep 0.25
  viewer_grab "$meta/error.ppm"
  # Red in the first line's row means the error text is up.
  if python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import screen
img = screen.Image(sys.argv[2])
sys.exit(0 if img.points(lambda r, g, b: r - max(g, b) >= 40, (0, 10, 200, 55)) else 1)
' "$LIB" "$meta/error.ppm"; then
    shown=1
    break
  fi
done
[ "$shown" = 1 ] || fail "the error text did not appear"
# One more frame, well after the first error frame.
sleep 0.3
viewer_grab "$meta/error.ppm"

python3 - "$LIB" "$tree/font/default.font" "$map_path" "$meta/error.ppm" "$meta/loading.ppm" <<'EOF'
import os
import sys

sys.path.insert(0, sys.argv[1])
import screen

font = screen.Font(sys.argv[2])
path = sys.argv[3]
problems = []


def red(r, g, b):
    return r - max(g, b) >= 40


def look(file, text, x, y, scale, what, bottom=None):
    """The picture holds the clear colour, and red blended over it inside
    the boxes of the text's lines, and nothing else (above the overlay row
    `bottom`, when given)."""
    img = screen.Image(file)
    if bottom is not None:
        over = screen.Overlay(img.width, img.height)
        limit = int(bottom * over.sy)
        points = img.points
        img.points = lambda test, box=None: [p for p in points(test, box) if p[1] < limit]
        below = [p for p in points(lambda r, g, b: g > 60 and r > 120) if p[1] >= limit]
        if not below:
            problems.append("%s: no sentence below the two lines" % what)
    over = screen.Overlay(img.width, img.height)
    texel_x, texel_y = over.sx * scale, over.sy * scale
    bg = img.dominant()
    if not all(20 <= c <= 30 for c in bg) or len(set(bg)) != 1:
        problems.append("%s: background %s, not the clear colour (0.1, 0.1, 0.1)" % (what, bg))
    boxes = over.lines(font, text, x, y, scale)
    cells = [(int(l) - 1, int(t), int(r) + 2, int(b) + 1) for l, t, r, b in boxes]

    def inside(p):
        return any(c[0] <= p[0] < c[2] and c[1] <= p[1] < c[3] for c in cells)

    def other(r, g, b):
        if (r, g, b) == bg:
            return False
        # Red over the background: green and blue only darken, equally.
        return not (abs(g - b) <= 3 and g <= bg[1] + 3 and r >= bg[0] - 1)

    stray = img.points(other)
    if stray:
        problems.append("%s: %d pixels neither background nor red, first at %s %s" %
                        (what, len(stray), stray[0], img.rgb(*stray[0])))
    outside = [p for p in img.points(lambda r, g, b: (r, g, b) != bg) if not inside(p)]
    if outside:
        problems.append("%s: %d drawn pixels outside the text, first at %s" % (what, len(outside), outside[0]))
    ink = img.points(red)
    for n, (box, cell) in enumerate(zip(boxes, cells)):
        mine = [p for p in ink if cell[1] <= p[1] < cell[3]]
        problems.extend(screen.check_line(mine, box, texel_x, texel_y, "%s line %d" % (what, n + 1)))
        if mine:
            x0, y0, x1, y1 = screen.extent(mine)
            print("%s line %d: ink x %d..%d (text %.1f..%.1f), rows %d..%d (cell %.1f..%.1f)" %
                  (what, n + 1, x0, x1, box[0], box[2], y0, y1, box[1], box[3]))


look(sys.argv[4], "Error : cannot load " + path + "\nPress Esc or Alt + F4 to exit", 10, 10, 2.0, "error screen",
     bottom=78)
if os.path.exists(sys.argv[5]):
    look(sys.argv[5], "[ Loading " + path + " ]", 240, 220, 1.0, "first frame")

if problems:
    print("FAIL: " + "\nFAIL: ".join(problems))
    sys.exit(1)
EOF

if [ "${gdb_pid:-}" ]; then
  # Close it; the debugger reports how it ended.
  ended=0
  for _ in $(seq 10); do
    viewer_focus
    xdotool key Escape 2>/dev/null || true
    for _ in $(seq 30); do
      kill -0 "$gdb_pid" 2>/dev/null || { ended=1; break; }
      sleep 0.1
    done
    [ "$ended" = 1 ] && break
  done
  [ "$ended" = 1 ] || fail "Esc did not close the viewer"
  grep -q 'exited with code 01' "$meta/viewer.out" || fail "the viewer did not exit with code 1: $(grep -m1 'exited' "$meta/viewer.out" || true)"
else
  viewer_close 30 1
fi

[ -f "$tree/log.txt" ] || fail "no log.txt"
python3 - "$tree/log.txt" "$map_path" <<'EOF'
import sys

text = open(sys.argv[1], encoding="latin-1").read()
path = sys.argv[2]
need = [
    "\nloading map " + path + " instead of default map map/T8dm6.bsp\n",
    "\n[World::Load] map \"" + path + "\" : failed to open file\n",
    "\n[WinMgr::Shutdown] Shutting down engine...\n",
]
missing = [n.strip() for n in need if n not in text]
if text.count("[World::Load]") != 1:
    missing.append("exactly one [World::Load] entry")
if missing:
    print("FAIL: log.txt lacks: " + "; ".join(missing))
    print(text)
    sys.exit(1)
EOF
if [ "${gdb_pid:-}" ]; then
  echo "viewer_error_screen: the loading text, then the two-line error text alone; log entries present"
else
  echo "viewer_error_screen: the two-line error text alone; log entries present (first frame not looked at)"
fi
