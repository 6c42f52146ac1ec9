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
