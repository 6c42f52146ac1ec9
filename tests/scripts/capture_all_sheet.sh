#!/usr/bin/env bash
# orv_capture --all on the test game folder with one broken map beside its
# own, and on the benchmark maps: one picture per map that loads, none for
# the broken one, whose reason is on the sheet; the sheet, opened in a
# headless Chromium, shows every picture (each img loaded at its size).
# Skipped (77) without Chromium (Debian's package chromium).
set -euo pipefail
BUILD="${ORV_BUILD_DIR:-$(pwd)}"
CAPTURE="$BUILD/tools/capture/orv_capture"
GAME="$BUILD/testgame"
for f in "$CAPTURE" "$GAME/base.zip"; do
  [ -e "$f" ] || { echo "SKIP: $f is missing"; exit 77; }
done
CHROMIUM="$(command -v chromium || command -v chromium-browser || true)"
[ -n "$CHROMIUM" ] || { echo "SKIP: chromium is not installed (apt-get install chromium)"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Writes check.html beside OUT/index.html: the sheet with a script that
# lists each picture's state, and prints what Chromium made of it.
open_sheet() {  # OUT
  local out="$1"
  sed 's#</body>#<script>window.addEventListener("load",()=>{const r=[...document.images].map(i=>i.getAttribute("src")+" "+(i.complete\&\&i.naturalWidth>0?i.naturalWidth+"x"+i.naturalHeight:"broken"));const p=document.createElement("pre");p.id="result";p.textContent="IMAGES\\n"+r.join("\\n")+"\\nEND";document.body.appendChild(p);});</script></body>#' \
    "$out/index.html" > "$out/check.html"
  local sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
  mkdir -p "$work/profile-$2"
  timeout 120 "$CHROMIUM" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile-$2" "${sandbox[@]}" \
    --virtual-time-budget=10000 --dump-dom "file://$out/check.html" 2> "$work/chromium-$2.txt"
}

check() {  # OUT NAME EXPECTED_PICTURES...
  local out="$1" name="$2"
  shift 2
  open_sheet "$out" "$name" > "$work/dom-$name.html" || { echo "FAIL: chromium"; tail "$work/chromium-$name.txt"; exit 1; }
  python3 - "$work/dom-$name.html" "$out" "$@" <<'PY'
import html, os, re, sys

dom, out, expected = open(sys.argv[1]).read(), sys.argv[2], sys.argv[3:]
m = re.search(r"IMAGES\n(.*?)\nEND", dom, re.S)
assert m, "no result in the page: " + dom[-2000:]
shown = dict(line.split(" ") for line in html.unescape(m.group(1)).splitlines() if line)
assert sorted(shown) == sorted(n + ".png" for n in expected), (sorted(shown), expected)
for src, state in shown.items():
    assert state == "800x600", (src, state)
    assert os.path.isfile(os.path.join(out, src)), src
pngs = sorted(f for f in os.listdir(out) if f.endswith(".png"))
assert pngs == sorted(n + ".png" for n in expected), pngs
PY
}

# The test game and a broken map: a header and nothing else.
mkdir "$work/game" "$work/game/maps"
cp "$GAME"/* "$work/game/"
printf 'IBSP\x2e\x00\x00\x00' > "$work/game/maps/bro<ken>.bsp"
head -c 140 /dev/zero >> "$work/game/maps/bro<ken>.bsp"
set +e
"$CAPTURE" --all --data "$BUILD/data" --game "$work/game" "$work/out" > "$work/all.txt" 2>&1
rc=$?
set -e
[ $rc -eq 1 ] || { echo "FAIL: --all with a broken map gave exit code $rc"; cat "$work/all.txt"; exit 1; }
grep -q "4 maps, 3 drawn, 1 failed" "$work/all.txt" || { echo "FAIL: summary"; cat "$work/all.txt"; exit 1; }
grep -q 'maps/bro&lt;ken&gt;.bsp' "$work/out/index.html" || { echo "FAIL: the broken map's name"; exit 1; }
grep -q 'class="failed">not drawn: .*World::Load' "$work/out/index.html" ||
  { echo "FAIL: no reason for the broken map"; grep -A2 bro "$work/out/index.html"; exit 1; }
grep -q 'T8dm6 - The Vault' "$work/out/index.html" || { echo "FAIL: no title"; exit 1; }
[ -z "$(find "$work" -path "$work/out" -prune -o -newer "$work/all.txt" -print | grep -v profile)" ] ||
  { echo "FAIL: files written outside OUT"; exit 1; }
check "$work/out" game T8dm6 map_T8dm6 map_Foundry

# The benchmark maps, when the build has written them.
if [ -f "$BUILD/bench-data/map/big.bsp" ]; then
  "$CAPTURE" --all --data "$BUILD/bench-data" "$work/bench" > "$work/bench.txt" 2>&1 ||
    { echo "FAIL: --all on the benchmark maps"; cat "$work/bench.txt"; exit 1; }
  names=()
  for m in "$BUILD"/bench-data/map/*.bsp; do
    b="$(basename "$m" .bsp)"
    names+=("map_$b")
  done
  check "$work/bench" bench "${names[@]}"
else
  echo "note: no benchmark maps (cmake --build build --target bench_data)"
fi
echo "PASS"
