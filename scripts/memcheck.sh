#!/usr/bin/env bash
# Memory check of the viewer: valgrind memcheck over the headless viewer
# (orvanta_headless) loading the default map of the run-time tree and
# running a fixed number of frames on the headless back-end, which closes
# the window once that many frames were presented (ORV_HEADLESS_FRAMES, see
# src/platform/headless.h); the viewer then shuts down as usual.
#
#   scripts/memcheck.sh [BUILD_DIR]        # default: build
#
# Settings (environment): ORV_MEMCHECK_FRAMES (default 300).
# Passes when memcheck reports no error at all (no invalid read or write, no
# use of uninitialised values, no bad free) and no definitely lost block;
# scripts/memcheck.supp lists the reports that belong to system libraries.
# The build must not use the sanitizers (valgrind cannot run such a binary).
#
# Slow: about 3.5 s per frame under memcheck (the viewer draws 800 x 600
# frames with the software rasterizer), so some 20 minutes for 300 frames;
# it is run by hand, not by ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="$(realpath "${1:-build}")"
FRAMES="${ORV_MEMCHECK_FRAMES:-300}"
VIEWER="$BUILD/orvanta_headless"

command -v valgrind >/dev/null || { echo "FAIL: valgrind is not installed (scripts/setup.sh installs it)"; exit 1; }
[ -x "$VIEWER" ] || { echo "FAIL: no headless viewer at $VIEWER"; exit 1; }
[ -f "$BUILD/data/map/T8dm6.bsp" ] || { echo "FAIL: no default map in $BUILD/data"; exit 1; }
if nm -D "$VIEWER" 2>/dev/null | grep -q __asan_init || ldd "$VIEWER" | grep -q libasan; then
  echo "FAIL: $VIEWER is built with the sanitizers; use a plain build"; exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
cp -r "$BUILD/data/." "$work/tree/"
rm -f "$work/tree/log.txt"

echo "memcheck: $FRAMES frames of the default map (this takes a while)"
status=0
(cd "$work/tree" && LP_NUM_THREADS=0 ORV_HEADLESS_FRAMES="$FRAMES" ORV_HEADLESS_FRAME_MS=16 \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --track-origins=yes --num-callers=40 --error-exitcode=99 --suppressions="$ROOT/scripts/memcheck.supp" \
    --log-file="$work/memcheck.txt" "$VIEWER") || status=$?

grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$work/memcheck.txt" | sed 's/^==[0-9]*== */  /'
if ! grep -q "successfully loaded" "$work/tree/log.txt"; then
  echo "FAIL: the default map did not load"; cat "$work/tree/log.txt"; exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "FAIL: memcheck found errors (exit $status):"
  cat "$work/memcheck.txt"
  exit 1
fi
echo "PASS: no memory error and no definitely lost block in $FRAMES frames"
