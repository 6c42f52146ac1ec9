#!/usr/bin/env bash
# Walking and turning in the desktop viewer on a virtual X server, with the
# key bindings of data/conf/binds.txt (w forward, d strafe_right) and the
# mouse. The map is a plain hall compiled here by mapc, 2048 units square,
# with its one player start in the middle, so that no wall is in reach.
# The camera is read from the running viewer with the debugger:
#  - holding w for two seconds walks about 600 units (300 a second) along
#    the view direction, the eye staying 45 units above the floor, both
#    with the buffer swap waiting for the display (swap interval 1) and
#    without (0: the frame rate is many times higher);
#  - a mouse move to the right turns it right (yaw grows, pitch stays), one
#    downwards makes it look down (pitch grows, yaw stays), neither moves it;
#  - holding d then strafes along the turned right axis;
#  - the same mouse motion turns the view as far at 30 frames a second as
#    at 300 (the frames are paced with ORV_MIN_FRAME_MS).
# Skipped when the debugger may not attach to the viewer (ptrace policy).
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

MAPC="$BUILD/tools/mapc/mapc"
viewer_require gdb
[ -x "$MAPC" ] || fail "no map compiler at $MAPC"

viewer_hall_map "$MAPC" "Walk hall" "$tree/map/walk_hall.bsp" "1024 1024 180"

viewer_xvfb

now() { date +%s%N; }

# Starts the viewer on the hall with the environment given (NAME=VALUE...)
# and waits until it stands at the player start (1024, 46, -1024 in the
# viewer's y-up axes) and has settled on the floor.
start_in_hall() {
  viewer_start_env "$@"
  viewer_window
  if [ -z "${gdb_checked:-}" ]; then
    viewer_gdb_ok || skip "the debugger may not attach to the viewer (ptrace is not permitted here)"
    gdb_checked=1
  fi
  local placed=0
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
  # Time on the floor, and a second of frames for the frame-rate figure.
  sleep 1.2
}

# NAME=VALUE... then the viewer's own arguments.
viewer_start_env() {
  (cd "$tree" && exec env "$@" "$VIEWER" ${viewer_args:-} map/walk_hall.bsp) >"$meta/viewer.out" 2>&1 &
  viewer_pid=$!
}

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

# The same mouse motion at any frame rate: eight steps of 10 pixels.
sweep() {
  viewer_focus
  for _ in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- 10 0; sleep 0.05; done
  sleep 0.4
}

# As fast as the frames can be drawn: no wait for the display.
start_in_hall ORV_SWAP_INTERVAL=0
viewer_camera; start0="$camera"
hold w 2
sleep 0.4
viewer_camera; walked0="$camera"; walk0_held="$held"
viewer_close

start_in_hall ORV_SWAP_INTERVAL=1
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

# The same sweep of the mouse at 30 and at 300 frames a second, in a small
# window so that frames are cheap enough for the high rate. The frame rate
# is read after two seconds without the debugger (which stops the viewer
# while it reads, and that pause would count as a long frame).
sweep_at() {
  viewer_args="--size 320x240"
  start_in_hall ORV_SWAP_INTERVAL=0 ORV_MIN_FRAME_MS="$1"
  viewer_args=""
  viewer_camera; before="$camera"
  sweep
  viewer_camera; after="$camera"
  sleep 2.2
  viewer_camera; rate="$(echo "$camera" | awk '{print $6}')"
  viewer_close
}
sweep_at 33.333; slow_before="$before"; slow_after="$after"; slow_fps="$rate"
sweep_at 3.333; fast_before="$before"; fast_after="$after"; fast_fps="$rate"

python3 - "$start" "$walked" "$turned" "$tilted" "$strafed" "$walk_held" "$strafe_held" \
  "$start0" "$walked0" "$walk0_held" "$slow_before" "$slow_after" "$fast_before" "$fast_after" \
  "$slow_fps" "$fast_fps" <<'EOF'
import math
import sys

start, walked, turned, tilted, strafed = [[float(v) for v in a.split()] for a in sys.argv[1:6]]
walk_held = [int(v) for v in sys.argv[6].split()]
strafe_held = [int(v) for v in sys.argv[7].split()]
start0, walked0 = [[float(v) for v in a.split()] for a in sys.argv[8:10]]
walk0_held = [int(v) for v in sys.argv[10].split()]
slow_before, slow_after, fast_before, fast_after = [[float(v) for v in a.split()] for a in sys.argv[11:15]]
slow_fps, fast_fps = float(sys.argv[15]), float(sys.argv[16])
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
    that time at the walking speed, along axis, on the floor. The frame in
    which the key went down may count from before the press, the one in
    which it came up may stop short of the release, and a key event takes a
    moment to reach the viewer: 130 ms of slack below, 60 above. The frame
    times add up to the clock whatever the frame rate, so nothing else is
    lost."""
    dx, dz, dist = move(a, b)
    low, high = SPEED * (held[0] - 130), SPEED * (held[1] + 60)
    print("%s: moved %.1f units in %d..%d ms held (expected %.0f..%.0f) at %.0f frames a second, "
          "eye height %.3f -> %.3f" % (name, dist, held[0], held[1], low, high, b[5], a[1], b[1]))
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
walk_check("forward (w, 2 s, swap interval 1)", start, walked, walk_held, (math.sin(yaw), -math.cos(yaw)))
need(1500 <= walk_held[0], "the key was held only %d ms" % walk_held[0])
walk_check("forward (w, 2 s, swap interval 0)", start0, walked0, walk0_held, (math.sin(yaw), -math.cos(yaw)))
need(1500 <= walk0_held[0], "the key was held only %d ms" % walk0_held[0])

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

# The same mouse motion at two frame rates turns the view as far (5%).
slow_turn, fast_turn = slow_after[3] - slow_before[3], fast_after[3] - fast_before[3]
print("mouse sweep of 80 in a 320 x 240 window: yaw %+.4f rad at %.0f frames a second, %+.4f rad at %.0f" %
      (slow_turn, slow_fps, fast_turn, fast_fps))
need(20 <= slow_fps <= 40, "the paced run showed %.0f frames a second, not about 30" % slow_fps)
# A loaded machine may not reach 300: at twice the slow rate or more, a turn
# that grew with the frame time would still differ by half or more.
need(fast_fps >= 2 * slow_fps, "the fast run showed %.0f frames a second, not at least twice %.0f" %
     (fast_fps, slow_fps))
need(slow_turn > 0.01 and fast_turn > 0.01, "the sweep did not turn the view right")
if slow_turn > 0 and fast_turn > 0:
    need(abs(slow_turn / fast_turn - 1) <= 0.05, "the sweep turned %.4f rad at %.0f frames a second and %.4f at %.0f" %
         (slow_turn, slow_fps, fast_turn, fast_fps))

if problems:
    print("FAIL: " + "\nFAIL: ".join(problems))
    sys.exit(1)
EOF
echo "viewer_walk: walks with w at either swap interval, turns with the mouse alike at 30 and 300 frames a second, strafes with d along the turned axis"
