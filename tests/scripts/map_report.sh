#!/usr/bin/env bash
# The map report (orvanta --report, --report-json) of a compiled map whose
# textures bind in each way: a script definition with a stage image that
# no file holds and a directive the parser does not know, an image, and a
# name nothing has. The text and the JSON list each; the JSON parses and its
# lump counts are those of the file's header; entities and faces match the
# description. A file that is no map gives exit code 1 and its reason. The
# desktop program reports without a display.
set -euo pipefail
BUILD="${ORV_BUILD_DIR:-$(pwd)}"
MAPC="$BUILD/tools/mapc/mapc"
VIEWER="$BUILD/orvanta_headless"
for f in "$MAPC" "$VIEWER" "$BUILD/data/textures/base/floor.tga"; do
  [ -e "$f" ] || { echo "SKIP: $f is missing"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
game="$work/game"
mkdir -p "$game/maps" "$game/scripts" "$game/textures/base"
cp "$BUILD/data/textures/base/floor.tga" "$game/textures/base/floor.tga"
cat > "$game/scripts/report.shader" <<'SH'
// a comment line

textures/test/glow
{
	zorbleFlux 3
	{
		map textures/test/nothere.tga
		blendfunc add
	}
	{
		map textures/base/floor.tga
	}
}
SH
cat > "$work/r.txt" <<'MAP'
message Report "room"
texture textures/base/floor 64 64
brush -16 -16 -16 528 528 0 textures/base/floor
brush -16 -16 256 528 528 272 textures/test/glow
brush -16 -16 0 0 528 256 textures/none/absent
brush 512 -16 0 528 528 256 textures/none/absent
brush 0 -16 0 512 0 256 textures/base/floor
brush 0 512 0 512 528 256 textures/base/floor
light 256 256 200 400
entity info_player_start
origin 100 100 40
angle 90
end
entity info_player_deathmatch
origin 300 300 40
end
entity info_player_intermission
origin 256 256 200
target spot
end
entity target_position
origin 400 256 100
targetname spot
end
MAP
"$MAPC" "$work/r.txt" "$game/maps/r.bsp" > /dev/null
cd "$work"
set +e
"$VIEWER" --data "$BUILD/data" --game "$game" --report --report-json out.json r > report.txt 2> err.txt
rc=$?
set -e
[ $rc -eq 0 ] || { echo "FAIL: exit code $rc"; cat err.txt report.txt; exit 1; }
for want in '"textures/test/glow" script ("scripts/report.shader" line 3)' \
            '"textures/base/floor" image "textures/base/floor.tga"' \
            '"textures/none/absent" missing, tried "scripts/*.shader: textures/none/absent" "textures/none/absent.tga"' \
            'unknown SHADER token : zorbleFlux' \
            '"textures/test/nothere.tga" of "textures/test/glow"' \
            'title "Report room"' \
            'player starts: 2'; do
  grep -qF -- "$want" report.txt || { echo "FAIL: the text lacks: $want"; cat report.txt; exit 1; }
done
python3 - "$game/maps/r.bsp" out.json <<'PY'
import json, struct, sys

data = open(sys.argv[1], "rb").read()
report = json.load(open(sys.argv[2], encoding="utf-8"))
assert report["loaded"] is True, report
lumps = [struct.unpack_from("<ii", data, 8 + 8 * i) for i in range(17)]
sizes = [0, 72, 16, 36, 48, 4, 4, 40, 12, 8, 44, 4, 72, 104, 49152, 8, 0]
assert len(report["lumps"]) == 17
for i, (lump, (offset, length)) in enumerate(zip(report["lumps"], lumps)):
    assert (lump["offset"], lump["length"]) == (offset, length), (i, lump)
    if sizes[i]:
        assert lump["count"] == length // sizes[i], (i, lump)
clusters = struct.unpack_from("<i", data, lumps[16][0])[0] if lumps[16][1] >= 8 else 0
assert report["lumps"][16]["count"] == clusters == report["visibility"]["clusters"]
textures = {t["name"]: t for t in report["textures"]}
assert len(report["textures"]) == lumps[1][1] // 72
assert textures["textures/test/glow"]["bound"] == "script"
assert textures["textures/test/glow"]["scriptLine"] == 3
assert textures["textures/test/glow"]["missingImages"] == ["textures/test/nothere.tga"]
assert textures["textures/base/floor"]["bound"] == "image"
absent = textures["textures/none/absent"]
assert absent["bound"] == "missing" and "textures/none/absent.png" in absent["tried"], absent
assert report["texturesMissing"] == 1
assert [m["image"] for m in report["missingImages"]] == ["textures/test/nothere.tga"]
script = [s for s in report["scripts"] if s["path"] == "scripts/report.shader"][0]
assert any("zorbleFlux" in w for w in script["warnings"]), script
assert report["warnings"] >= 1
assert report["entityClasses"]["info_player_intermission"] == 1
assert report["entityClasses"]["light"] == 1
assert len(report["playerStarts"]) == 2 and report["playerStarts"][0]["origin"] == [100, 100, 40]
assert report["lumps"][0]["count"] == report["entities"] == sum(report["entityClasses"].values())
faces = report["faces"]
assert faces["total"] == lumps[13][1] // 104 == faces["polygons"] + faces["patches"] + faces["meshes"] + faces["billboards"]
assert report["lightmapPages"] == lumps[14][1] // 49152
assert report["title"] == "Report room"
PY

# Not a map: exit code 1, the reason on stderr and in the JSON.
printf 'IBSP\x2e\x00\x00\x00short' > "$game/maps/broken.bsp"
head -c 144 /dev/zero | tr '\0' 'x' > "$game/maps/junk.bsp"
for m in broken junk; do
  set +e
  "$VIEWER" --data "$BUILD/data" --game "$game" --report-json bad.json $m > /dev/null 2> err.txt
  rc=$?
  set -e
  [ $rc -eq 1 ] || { echo "FAIL: $m gave exit code $rc"; exit 1; }
  grep -q "orvanta: maps/$m.bsp: ." err.txt || { echo "FAIL: no reason for $m"; cat err.txt; exit 1; }
  python3 -c 'import json,sys; r=json.load(open("bad.json")); assert not r["loaded"] and r["failure"], r'
done

# The desktop program, with no display at all.
if [ -x "$BUILD/orvanta" ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/orvanta" --data "$BUILD/data" --game "$game" --report r > desk.txt 2> err.txt ||
    { echo "FAIL: the desktop program's report"; cat err.txt; exit 1; }
  grep -qF '"textures/none/absent" missing' desk.txt || { echo "FAIL: desktop report"; cat desk.txt; exit 1; }
fi
echo "PASS"
