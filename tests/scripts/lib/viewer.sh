# shellcheck shell=bash
# Shared part of the script tests that run the desktop viewer (build/orvanta)
# on a virtual X server. Source it from a test script; it sets
#   BUILD VIEWER GRAB LIB  paths of the build, the viewer, the screenshot
#                          helper and this folder
#   meta tree              a private temporary folder, and in it a copy of
#                          the run-time tree (build/data) the viewer runs in
# and removes, on every exit of the script, the folder and every process
# started through it (the X server, the viewer, a debugger).
#
#   viewer_require [--no-grab] TOOL...
#                              fail unless the tools, the viewer, the screenshot
#                              helper (not with --no-grab) and the tree exist
#   viewer_xvfb                start Xvfb on a free display, export DISPLAY
#   viewer_start ARG...        start the viewer in the tree (viewer_pid)
#   viewer_alive               true while the viewer runs
#   viewer_window [SECONDS]    wait for its window (wid), 30 s unless given
#   viewer_focus               give the window the keyboard focus
#   viewer_grab OUT.ppm        screenshot of the window
#   viewer_close [SECONDS]     press Esc until the viewer ends, for 30 s unless
#                              given; check exit code 0
#   viewer_camera              camera="x y z yaw pitch fps": the running viewer's
#                              camera and frame rate
#   viewer_gdb_ok              true when the debugger may attach to the viewer
#   fail MESSAGE               print "FAIL: MESSAGE" (and the viewer's output), exit 1
#   skip MESSAGE               print "SKIP: MESSAGE", exit 77

BUILD="${ORV_BUILD_DIR:-$(pwd)}"
VIEWER="$BUILD/orvanta"
GRAB="$BUILD/tools/xgrab/orv_xgrab"
LIB="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The scripts import screen.py from here: no byte-code files in the source tree.
export PYTHONDONTWRITEBYTECODE=1

meta="$(mktemp -d)"
# The user's own files (bindings, screenshots) of the runs: in the run's
# folder, never the home of whoever runs the tests.
export XDG_CONFIG_HOME="$meta/config" XDG_PICTURES_DIR="$meta/pictures"
tree="$meta/tree"
xvfb_pid=""
viewer_pid=""
extra_pids=()
wid=""

viewer_cleanup() {
  local p
  if [ -n "$viewer_pid" ]; then kill -9 "$viewer_pid" 2>/dev/null || true; fi
  for p in "${extra_pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  # Reap them (those that are children of this shell), leaving no zombies.
  for p in $viewer_pid "${extra_pids[@]}" $xvfb_pid; do wait "$p" 2>/dev/null || true; done
  rm -rf "$meta"
}
trap viewer_cleanup EXIT
# A signal (a test timeout, Ctrl+C) ends the script through the same clean-up.
trap 'exit 130' INT TERM HUP

fail() {
  echo "FAIL: $*"
  if [ -s "$meta/viewer.out" ]; then echo "--- viewer output"; tail -n 20 "$meta/viewer.out"; fi
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

viewer_require() {
  local tool grab=1
  if [ "${1:-}" = --no-grab ]; then grab=0; shift; fi
  for tool in Xvfb xdotool python3 "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
  done
  [ -x "$VIEWER" ] || fail "no viewer at $VIEWER"
  [ "$grab" = 0 ] || [ -x "$GRAB" ] || fail "no screenshot helper at $GRAB (it needs libx11-dev, see scripts/setup.sh)"
  [ -d "$BUILD/data" ] || fail "no run-time tree at $BUILD/data"
  mkdir -p "$tree"
  cp -r "$BUILD/data/." "$tree/"
  rm -f "$tree/log.txt"
}

viewer_xvfb() {
  # The server picks a free display number itself and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$meta/display" 2>"$meta/xvfb.log" &
  xvfb_pid=$!
  local _
  for _ in $(seq 100); do [ -s "$meta/display" ] && break; sleep 0.1; done
  [ -s "$meta/display" ] || { cat "$meta/xvfb.log"; fail "Xvfb did not start"; }
  DISPLAY=":$(head -n1 "$meta/display")"
  export DISPLAY
}

viewer_start() {
  (cd "$tree" && exec "$VIEWER" "$@") >"$meta/viewer.out" 2>&1 &
  viewer_pid=$!
}

viewer_alive() {
  [ -n "$viewer_pid" ] && kill -0 "$viewer_pid" 2>/dev/null
}

viewer_window() {
  local _
  wid=""
  for _ in $(seq $((${1:-30} * 10))); do
    wid="$(xdotool search --name '^Vastrel by Quorlan' 2>/dev/null | head -n1 || true)"
    [ -n "$wid" ] && return 0
    viewer_alive || break
    sleep 0.1
  done
  fail "the viewer window did not appear"
}

viewer_focus() {
  # No window manager runs: the focus is set directly.
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null || true
}

viewer_grab() {
  "$GRAB" "$1" "$wid" || fail "cannot take a screenshot of window $wid"
}

viewer_close() {
  local _ rc=0 exited=0
  # A loaded machine may still be busy with a frame: ask again for a while.
  for _ in $(seq $(((${1:-30} + 2) / 3))); do
    viewer_focus
    xdotool key Escape 2>/dev/null || true
    for _ in $(seq 30); do
      viewer_alive || { exited=1; break; }
      sleep 0.1
    done
    [ "$exited" = 1 ] && break
  done
  [ "$exited" = 1 ] || fail "Esc did not close the viewer"
  wait "$viewer_pid" || rc=$?
  viewer_pid=""
  [ "$rc" = "${2:-0}" ] || fail "the viewer exited with code $rc, not ${2:-0}"
}

# Attaching a debugger needs the right to trace the process (root, or a
# ptrace policy that allows it); the debugger stops the viewer while it reads.
viewer_gdb_ok() {
  command -v gdb >/dev/null || return 1
  local out
  out="$(gdb -batch -nx -p "$viewer_pid" -ex 'printf "ATTACHED\n"' 2>&1 || true)"
  case "$out" in *ATTACHED*) return 0 ;; esac
  echo "$out" | grep -m1 -i -E 'ptrace|not permitted|denied' || true
  return 1
}

viewer_camera() {
  local out
  out="$(gdb -batch -nx -p "$viewer_pid" \
    -ex 'printf "CAMERA %.4f %.4f %.4f %.6f %.6f %.1f\n", g_camera.position.x, g_camera.position.y, g_camera.position.z, g_camera.yaw, g_camera.pitch, ((WinMgr*)&'"'"'WinMgr::Get()::instance'"'"')->fpsCounter.fps' \
    2>&1 || true)"
  camera="$(echo "$out" | sed -n 's/^CAMERA //p' | head -n1)"
  [ -n "$camera" ] || { echo "$out" | tail -n 5; fail "the debugger could not read the camera of process $viewer_pid"; }
}

# Compiles the closed hall of the controls and walk tests with mapc ($1) into
# $3: 2048 units square, floor at height 0, walls 256 high, lit from the
# middle; $2 is its message; each further argument is a start, "x y angle".
viewer_hall_map() {
  local mapc="$1" message="$2" out="$3" start x y angle
  shift 3
  {
    echo "# A closed hall, floor at height 0, walls from 0 to 2048 in x and y."
    echo "message $message"
    cat <<'HALL'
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
HALL
    for start in "$@"; do
      read -r x y angle <<<"$start"
      printf 'entity info_player_start\n  origin %s %s 1\n  angle %s\nend\n' "$x" "$y" "$angle"
    done
  } >"$meta/hall.txt"
  "$mapc" "$meta/hall.txt" "$out" >"$meta/mapc.out" 2>&1 || { cat "$meta/mapc.out"; fail "mapc could not compile the hall"; }
}
