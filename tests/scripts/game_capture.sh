#!/usr/bin/env bash
# The test game folder the build packs (build/testgame: base.zip with the
# default map, its script and its textures as JPEG and PNG, and patch.arc
# with a crate whose red and blue are exchanged) against the run-time tree's
# loose TGA textures, in frames of the capture tool taken from one place:
#  - `--game testgame T8dm6` logs every texture bound, none unbound;
#  - its frame differs from the frame of map/T8dm6.bsp with the loose TGA
#    files only by the JPEG loss: a mean absolute difference below 3 % of
#    full scale;
#  - the crate drawn is patch.arc's: against the frame of base.zip alone,
#    the pixels that differ are the crate's, with red and blue exchanged
#    (in each of them the stronger of the two changes sides), and there is
#    such a crate in view.
set -euo pipefail
BUILD="${ORV_BUILD_DIR:-$(pwd)}"
LIB="$(cd "$(dirname "$0")/lib" && pwd)"
CAPTURE="$BUILD/tools/capture/orv_capture"
GAME="$BUILD/testgame"
export PYTHONDONTWRITEBYTECODE=1
for f in "$CAPTURE" "$GAME/base.zip" "$GAME/patch.arc" "$BUILD/data/map/T8dm6.bsp"; do
  [ -e "$f" ] || { echo "SKIP: $f is missing"; exit 77; }
done

meta="$(mktemp -d)"
trap 'rm -rf "$meta"' EXIT
cp -r "$BUILD/data" "$meta/tree"
mkdir "$meta/base-only"
cp "$GAME/base.zip" "$meta/base-only/"

# The view of the README's picture: the pool, the light panel and a crate.
capture() {  # OUT.png ARGUMENTS...
  local out="$1"
  shift
  "$CAPTURE" --data "$meta/tree" --frames 30 --pos 60 250 50 --angles 8 62 "$@" "$meta/$out" > /dev/null ||
    { echo "FAIL: capture $* (log below)"; cat "$meta/tree/log.txt"; exit 1; }
}
capture loose.png map/T8dm6.bsp
capture game.png --game "$GAME" T8dm6
grep -q '\[World::Load\] map "maps/T8dm6.bsp" successfully loaded' "$meta/tree/log.txt" ||
  { echo "FAIL: the game's map did not load from maps/T8dm6.bsp"; cat "$meta/tree/log.txt"; exit 1; }
grep -q 'textures : .* 0 unbound' "$meta/tree/log.txt" && ! grep -q 'no image or shader' "$meta/tree/log.txt" ||
  { echo "FAIL: textures left unbound"; cat "$meta/tree/log.txt"; exit 1; }
capture base.png --game "$meta/base-only" T8dm6

python3 - "$LIB" "$meta" <<'PY'
import sys

sys.path.insert(0, sys.argv[1])
import png_read

meta = sys.argv[2]
loose, game, base = (png_read.Png("%s/%s.png" % (meta, n)) for n in ("loose", "game", "base"))
assert (loose.width, loose.height) == (game.width, game.height) == (base.width, base.height)


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a.pixels, b.pixels)) / len(a.pixels) / 255.0


loss = mean_difference(loose, game)
print("mean absolute difference, loose TGA against the game's archives: %.2f %%" % (100 * loss))
print("mean absolute difference, loose TGA against base.zip alone: %.2f %%" % (100 * mean_difference(loose, base)))
failed = loss >= 0.03

# The crate: pixels that differ clearly between base.zip alone and the game
# with patch.arc; in each, red and blue must have changed sides.
changed = flipped = 0
g, b = game.pixels, base.pixels
for i in range(0, len(g), 3):
    if abs(g[i] - b[i]) + abs(g[i + 1] - b[i + 1]) + abs(g[i + 2] - b[i + 2]) <= 60:
        continue
    changed += 1
    if (b[i] - b[i + 2]) * (g[i] - g[i + 2]) < 0:
        flipped += 1
print("pixels changed by patch.arc: %d, red and blue exchanged in %d" % (changed, flipped))
if changed < 1000:
    print("FAIL: no overriding crate in view")
    failed = True
elif flipped < 0.95 * changed:
    print("FAIL: the changed pixels are not the crate with red and blue exchanged")
    failed = True
if loss >= 0.03:
    print("FAIL: the frames differ by more than the JPEG loss")
sys.exit(1 if failed else 0)
PY
