#!/usr/bin/env bash
# Walking and turning in the desktop viewer on a virtual X server, with the
# key bindings of data/conf/binds.txt (w forward, d strafe_right) and the
# mouse. The map is a plain hall compiled here by mapc, 2048 units square,
# with its one player start in the middle, so that no wall is in reach.
# The camera is read from the running viewer with the debugger:
#  - holding w for two seconds walks about 600 units (300 a second) along
#    the view direction, the eye staying 45 units above the floor;
#  - a mouse move to the right turns it right (yaw grows, pitch stays), one
#    downwards makes it look down (pitch grows, yaw stays), neither moves it;
#  - holding d then strafes along the turned right axis.
# Skipped when the debugger may not attach to the viewer (ptrace policy).
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

MAPC="$BUILD/tools/mapc/mapc"
viewer_require gdb
[ -x "$MAPC" ] || fail "no map compiler at $MAPC"

cat >"$meta/hall.txt" <<'EOF'
# A closed hall, floor at height 0, walls 1024 units from the start.
message Walk hall
color 0 0 0
ambient 0.5
luxel 64
texture textures/base/floor 128 128
texture textures/base/wall 128 128
brush -16 -16 -16 2064 2064 0 textures/base/floor
brush -16 -16 256 2064 2064 272 textures/base/wall
brush -16 -16 0 0 2064 256 textures/base/wall
brush 2048 -16 0 2064 2064 256 textures/base/wall
brush 0 -16 0 2048 0 256 textures/base/wall
brush 0 2048 0 2048 2064 256 textures/base/wall
light 1024 1024 200 2000
entity info_player_start
  origin 1024 1024 1
  angle 180
end
EOF
"$MAPC" "$meta/hall.txt" "$tree/map/walk_hall.bsp" >"$meta/mapc.out" 2>&1 || { cat "$meta/mapc.out"; fail "mapc could not compile the hall"; }

viewer_xvfb
viewer_start map/walk_hall.bsp
viewer_window
viewer_gdb_ok || skip "the debugger may not attach to the viewer (ptrace is not permitted here)"

# Placed at the start (1024, 46, -1024 in the viewer's y-up axes) once loaded;
# then give it time to settle on the floor.
placed=0
for _ in $(seq 60); do
  viewer_camera
  read -r x _ z _ _ _ <<<"$camera"
  if python3 -c 'import sys; sys.exit(0 if abs(float(sys.argv[1]) - 1024) < 1 and abs(float(sys.argv[2]) + 1024) < 1 else 1)' "$x" "$z"; then
    placed=1
    break
  fi
  sleep 0.3
done
[ "$placed" = 1 ] || fail "the camera never reached the player start (camera $camera)"
sleep 0.5

now() { date +%s%N; }

# Holds a key for a time; prints the bounds (in ms) of how long the server
# saw it down: from the end of the press to the start of the release, and
# from the start of the press to the end of the release.
hold() {
  local a b c d
  viewer_focus
  a=$(now); xdotool keydown "$1"; b=$(now)
  sleep "$2"
  c=$(now); xdotool keyup "$1"; d=$(now)
  held="$(( (c - b) / 1000000 )) $(( (d - a) / 1000000 ))"
}

viewer_camera; start="$camera"
hold w 2
sleep 0.4
viewer_camera; walked="$camera"; walk_held="$held"

viewer_focus
xdotool mousemove_relative -- 80 0
sleep 0.4
viewer_camera; turned="$camera"
viewer_focus
xdotool mousemove_relative -- 0 40
sleep 0.4
viewer_camera; tilted="$camera"

hold d 1
sleep 0.4
viewer_camera; strafed="$camera"; strafe_held="$held"

viewer_close

python3 - "$start" "$walked" "$turned" "$tilted" "$strafed" "$walk_held" "$strafe_held" <<'EOF'
import math
import sys

start, walked, turned, tilted, strafed = [[float(v) for v in a.split()] for a in sys.argv[1:6]]
walk_held = [int(v) for v in sys.argv[6].split()]
strafe_held = [int(v) for v in sys.argv[7].split()]
SPEED = 0.3  # units per millisecond
EYE = 45.0   # eye above the floor (the floor's top is at height 0)
problems = []


def need(cond, what):
    if not cond:
        problems.append(what)


def move(a, b):
    dx, dz = b[0] - a[0], b[2] - a[2]
    return dx, dz, math.hypot(dx, dz)


def angle_between(dx, dz, ux, uz):
    return math.degrees(math.acos(max(-1.0, min(1.0, (dx * ux + dz * uz) / (math.hypot(dx, dz) * math.hypot(ux, uz))))))


def walk_check(name, a, b, held, axis):
    """b after holding a key for held (ms bounds) from a: the distance of
    that time at the walking speed, along axis, on the floor. A frame at
    each end may be counted in or out: 150 ms of slack. Each frame's time
    is cut to whole milliseconds and the cut fraction is lost (half a
    millisecond a frame on average), so the lower bound allows for that
    loss at a frame rate up to a quarter above the one shown after the walk."""
    dx, dz, dist = move(a, b)
    fps = max(b[5], 1.0)
    frame = 1000.0 / (fps * 1.25)
    kept = frame / (frame + 0.5)
    low, high = SPEED * (held[0] - 150) * kept, SPEED * (held[1] + 150)
    lost = SPEED * held[0] * (1 - (1000.0 / fps) / (1000.0 / fps + 0.5))
    print("%s: moved %.1f units in %d..%d ms held (expected %.0f..%.0f; at %.0f frames a second "
          "about %.0f units are lost to the whole-millisecond frame times), eye height %.3f -> %.3f" %
          (name, dist, held[0], held[1], low, high, fps, lost, a[1], b[1]))
    need(low <= dist <= high, "%s: moved %.1f units, expected %.0f..%.0f" % (name, dist, low, high))
    if dist > 1:
        off = angle_between(dx, dz, *axis)
        print("%s: %.2f degrees off the expected direction" % (name, off))
        need(off < 2.0, "%s: direction %.1f degrees off" % (name, off))
    for p in (a, b):
        need(abs(p[1] - EYE) < 0.5, "%s: eye at height %.3f, not %.0f above the floor" % (name, p[1], EYE))


# Spawn angle 180 (looking west, along -x): yaw 90 - 180 = -90 degrees, pitch 0.
need(abs(start[3] - math.radians(-90)) < 1e-3 and abs(start[4]) < 1e-6,
     "start angles yaw %.4f pitch %.4f, expected yaw %.4f pitch 0" % (start[3], start[4], math.radians(-90)))
# Forward is the negated horizontal back axis (-sin yaw, cos yaw) in x and z.
yaw = start[3]
walk_check("forward (w, 2 s)", start, walked, walk_held, (math.sin(yaw), -math.cos(yaw)))
need(1500 <= walk_held[0], "the key was held only %d ms" % walk_held[0])

d_yaw, d_pitch = turned[3] - walked[3], turned[4] - walked[4]
print("mouse 80 right: yaw %+.4f rad, pitch %+.4f rad" % (d_yaw, d_pitch))
need(d_yaw > 0.005, "a move to the right did not turn right (yaw %+.4f)" % d_yaw)
need(abs(d_pitch) < 1e-5, "a move to the right changed the pitch (%+.5f)" % d_pitch)
need(move(walked, turned)[2] < 1, "turning moved the camera")
d_yaw, d_pitch = tilted[3] - turned[3], tilted[4] - turned[4]
print("mouse 40 down: yaw %+.4f rad, pitch %+.4f rad" % (d_yaw, d_pitch))
need(d_pitch > 0.002, "a move downwards did not tilt down (pitch %+.4f)" % d_pitch)
need(abs(d_yaw) < 1e-5, "a move downwards changed the yaw (%+.5f)" % d_yaw)
need(move(turned, tilted)[2] < 1, "tilting moved the camera")

# Strafe right along the walk right axis (cos yaw, sin yaw) of the new yaw.
yaw = tilted[3]
walk_check("strafe right (d, 1 s)", tilted, strafed, strafe_held, (math.cos(yaw), math.sin(yaw)))

if problems:
    print("FAIL: " + "\nFAIL: ".join(problems))
    sys.exit(1)
EOF
echo "viewer_walk: walks with w, turns with the mouse, strafes with d along the turned axis"
