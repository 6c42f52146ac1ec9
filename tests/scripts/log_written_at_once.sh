#!/usr/bin/env bash
# log.txt holds each entry as soon as it is written: the headless viewer
# (build/orvanta_headless, no screen needed) runs the default map without a
# frame limit; while it runs, the log must already show the map's load, and
# after the process is killed (no exit handlers run) the entries are still
# in the file.
set -euo pipefail
BUILD="${ORV_BUILD_DIR:-$(pwd)}"
VIEWER="$BUILD/orvanta_headless"
[ -x "$VIEWER" ] || { echo "FAIL: no headless viewer at $VIEWER"; exit 1; }
[ -f "$BUILD/data/map/T8dm6.bsp" ] || { echo "FAIL: no default map in $BUILD/data"; exit 1; }

meta="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$meta"
}
trap cleanup EXIT
cp -r "$BUILD/data" "$meta/tree"
rm -f "$meta/tree/log.txt"

loaded='[World::Load] map "map/T8dm6.bsp" successfully loaded'
(cd "$meta/tree" && ORV_HEADLESS_FRAMES=0 exec "$VIEWER") >"$meta/out" 2>&1 &
pid=$!
seen=0
for _ in $(seq 300); do
  if grep -qF "$loaded" "$meta/tree/log.txt" 2>/dev/null; then seen=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || { cat "$meta/out"; echo "FAIL: the viewer stopped by itself"; exit 1; }
[ "$seen" = 1 ] || { cat "$meta/tree/log.txt"; echo; echo "FAIL: the running viewer's log.txt does not show the load"; exit 1; }
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
for entry in "Engine Started" "$loaded"; do
  grep -qF "$entry" "$meta/tree/log.txt" || { echo "FAIL: after the kill log.txt lacks: $entry"; exit 1; }
done
echo "log_written_at_once: the load is in log.txt while the viewer runs and after it is killed"
