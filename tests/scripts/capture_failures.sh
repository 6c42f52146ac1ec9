#!/usr/bin/env bash
# The capture tool given a map it cannot load ends at once with exit code 1
# and the reason in one sentence on stderr, for each kind of fault: not
# found (with the nearest names), a directory, empty, not a map, truncated.
set -euo pipefail
BUILD="${ORV_BUILD_DIR:-$(pwd)}"
CAPTURE="$BUILD/tools/capture/orv_capture"
for f in "$CAPTURE" "$BUILD/data/map/T8dm6.bsp"; do
  [ -e "$f" ] || { echo "SKIP: $f is missing"; exit 77; }
done
meta="$(mktemp -d)"
trap 'rm -rf "$meta"' EXIT
cp -r "$BUILD/data" "$meta/tree"
mkdir "$meta/tree/folder.bsp"
: >"$meta/tree/empty.bsp"
echo "plain text" >"$meta/tree/text.bsp"
head -c 2000 "$BUILD/data/map/T8dm6.bsp" >"$meta/tree/cut.bsp"

status=0
check() {  # MAP SENTENCE-START
  local rc=0
  # A frame count the run never reaches: it must end by itself.
  timeout 60 "$CAPTURE" --data "$meta/tree" --frames 100000 "$1" "$meta/out.png" >"$meta/out" 2>"$meta/err" || rc=$?
  if [ "$rc" != 1 ]; then
    echo "FAIL: $1: exit code $rc, not 1"
    status=1
  fi
  if ! grep -qF "orvanta: $2" "$meta/err"; then
    echo "FAIL: $1: stderr lacks \"$2\":"
    cat "$meta/err"
    status=1
  fi
  if [ -e "$meta/out.png" ]; then
    echo "FAIL: $1: a picture was written"
    status=1
  fi
}
check Fondry 'The map "Fondry" was not found: tried '
grep -qF 'nearest names: map/Foundry.bsp' "$meta/err" || { echo "FAIL: no nearest name for Fondry"; status=1; }
check folder.bsp 'The map "folder.bsp" is a directory, not a map file.'
check empty.bsp 'The map "empty.bsp" is empty (0 bytes).'
check text.bsp 'The file "text.bsp" is not a map of this format: it does not begin with "IBSP".'
check cut.bsp 'The map "cut.bsp" is truncated: its '
grep -qF 'passes the end of the file (2000 bytes).' "$meta/err" || { echo "FAIL: cut.bsp: no size"; status=1; }
[ "$status" = 0 ] && echo "capture_failures: each fault ends the run with 1 and its sentence"
exit $status
