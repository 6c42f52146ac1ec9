#!/usr/bin/env bash
# How the desktop viewer (build/orvanta) starts, or says it cannot:
#  - without a display it ends within 2 seconds with a non-zero exit code
#    and a message on stderr that names the missing display (and log.txt
#    has the shell's entry); a display that does not exist is named too;
#  - --help prints the usage and exits with 0; an unknown option prints the
#    usage and exits with 2, as does a --data folder that does not exist;
#  - started from a folder without the viewer's data, it runs in the data
#    folder installed beside the program: its log there shows the default
#    map loaded, and the window shows the overlay text (the font was found).
set -euo pipefail
source "$(dirname "$0")/lib/viewer.sh"

viewer_require --no-grab

# Runs the viewer in the tree with a clean environment but for the given
# variables; sets rc, the time it took (ms) and its stderr.
run_bare() {
  local a b
  a=$(date +%s%N)
  rc=0
  (cd "$tree" && exec env -i PATH="$PATH" HOME="$meta" "$@" timeout 20 "$VIEWER") >"$meta/out" 2>"$meta/err" || rc=$?
  b=$(date +%s%N)
  took=$(( (b - a) / 1000000 ))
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

rc=0; "$VIEWER" --help >"$meta/out" 2>"$meta/err" || rc=$?
[ "$rc" = 0 ] || fail "--help exited with $rc"
grep -q "^usage: orvanta \[options\] \[MAP\]" "$meta/out" || fail "--help printed no usage"
for option in --data --pos --angles --spawn --fov --size --fullscreen; do
  grep -q -- "^  $option" "$meta/out" || fail "the usage does not name $option"
done
for bad in "--bogus" "--size 10" "--data $meta/none"; do
  rc=0; (cd "$tree" && exec "$VIEWER" $bad) >"$meta/out" 2>"$meta/err" || rc=$?
  [ "$rc" = 2 ] || fail "'$bad' exited with $rc, not 2"
  [ -s "$meta/err" ] || fail "'$bad' printed nothing on stderr"
done
echo "options: --help exits with 0, bad options with 2"

# An installed viewer: the program with its data folder beside it, started
# from a folder that holds nothing of the viewer's.
mkdir -p "$meta/inst" "$meta/elsewhere"
cp "$VIEWER" "$meta/inst/orvanta"
mv "$tree" "$meta/inst/data"
viewer_xvfb
(cd "$meta/elsewhere" && exec "$meta/inst/orvanta") >"$meta/viewer.out" 2>&1 &
viewer_pid=$!
viewer_window 60
loaded=0
for _ in $(seq 120); do
  if grep -qF '[World::Load] map "map/T8dm6.bsp" successfully loaded' "$meta/inst/data/log.txt" 2>/dev/null; then
    loaded=1
    break
  fi
  sleep 0.25
done
[ "$loaded" = 1 ] || fail "started elsewhere, the viewer did not load the default map from its data folder"
[ ! -e "$meta/elsewhere/log.txt" ] || fail "the viewer wrote log.txt into the folder it was started from"
sleep 1
"$GRAB" "$meta/shot.ppm" "$wid" 2>/dev/null || true
if [ -x "$GRAB" ] && [ -s "$meta/shot.ppm" ]; then
  python3 - "$LIB" "$meta/shot.ppm" <<'PY' || fail "started elsewhere, the window shows no overlay text"
import sys
sys.path.insert(0, sys.argv[1])
import screen
img = screen.Image(sys.argv[2])
white = img.points(lambda r, g, b: min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 40, (10, 12, 120, 33))
sys.exit(0 if len(white) > 50 else 1)
PY
fi
viewer_close 60
echo "viewer_startup: no display and a bad display end at once with a message, options checked, data found from elsewhere"
