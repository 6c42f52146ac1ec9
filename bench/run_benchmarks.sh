#!/usr/bin/env bash
# Runs every benchmark in one go and sets the figures of the performance
# targets side by side:
#   1. orv_bench (Google Benchmark) on the headless back-end, results kept in
#      <build>/bench-results.json; then the load of the large map and its
#      floor again, in repetitions run in a random order
#      (<build>/bench-paired.json), on whose medians the load is judged;
#   2. the headless viewer loading each map as a whole process, timed by
#      /usr/bin/time -v for its peak resident memory, and once without a map
#      for what the driver and the program hold before any map;
#   3. the allocation tests of frames (test_perf, test_world), whose verdict
#      is a target of its own;
#   4. the targets, each with its figures.
# It measures and reports; it never fails because a machine is slow.
#
#   bench/run_benchmarks.sh [build-dir] [orv_bench arguments...]
#
# It builds what it needs first (configuring the build directory if it has
# no build yet): the benchmarks, the headless viewer, the maps and the tests
# of frame allocations.
set -euo pipefail

SOURCE="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_ARG="${1:-$SOURCE/build}"
shift || true
if [ ! -f "$BUILD_ARG/CMakeCache.txt" ]; then
  cmake -S "$SOURCE" -B "$BUILD_ARG" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_ARG" -j"${ORV_BUILD_JOBS:-6}" --target orv_bench orvanta_headless bench_data bench_game \
  test_perf test_world >/dev/null
BUILD="$(cd "$BUILD_ARG" && pwd)"

BENCH="$BUILD/bench/orv_bench"
VIEWER="$BUILD/orvanta_headless"
DATA="$BUILD/data"
BIG="$BUILD/bench-data"
GAME="$BUILD/bench-game"
for f in "$BENCH" "$VIEWER" "$DATA/map/T8dm6.bsp" "$BIG/map/big.bsp" "$GAME/big.zip"; do
  if [ ! -e "$f" ]; then
    echo "run_benchmarks: $f is missing; build the targets orv_bench, orvanta_headless, bench_data and bench_game" >&2
    exit 1
  fi
done
[ -x /usr/bin/time ] || { echo "run_benchmarks: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

# The viewer also needs its fonts and bindings in the large map's tree.
for d in font conf; do
  if [ ! -d "$BIG/$d" ]; then cp -r "$DATA/$d" "$BIG/$d"; fi
done

# The peak memory of a load is measured in processes of their own, before
# any other load has grown the heap; then everything else.
RESULTS="$BUILD/bench-results.json"
MEMORY=()
for m in LoadMemory/big LoadMemory/default LoadMemory/big_uncompressed GameLoadMemory/big_jpeg; do
  out="$BUILD/bench-memory-${m//\//-}.json"
  MEMORY+=("$out")
  "$BENCH" --benchmark_filter="^$m/" --benchmark_out="$out" --benchmark_out_format=json
done
"$BENCH" --benchmark_filter='-LoadMemory/' --benchmark_out="$RESULTS" --benchmark_out_format=json "$@"
# The load of the large map and its floor once more, in repetitions run in a
# random order, so that a drift of the machine's speed, or of the heap state
# the floor finds, falls on both alike: the load's targets are judged on
# the medians of these.
PAIRED="$BUILD/bench-paired.json"
"$BENCH" --benchmark_filter='^(Load/big/|ReadAndMipmap/big$)' --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true --benchmark_out="$PAIRED" --benchmark_out_format=json

# Full HD: the frames along both paths and the fill floor at 1920 x 1080.
FULLHD="$BUILD/bench-fullhd.json"
ORV_BENCH_SIZE=1920x1080 "$BENCH" --benchmark_filter='^(FillFloor|WholeFrame/(big|open))' \
  --benchmark_out="$FULLHD" --benchmark_out_format=json >/dev/null
# The load on 4 load threads, under taskset to 4 cores, paired with its floor.
FOURCORES="$BUILD/bench-4cores.json"
if command -v taskset >/dev/null && [ "$(nproc)" -ge 4 ]; then
  taskset -c 0-3 "$BENCH" --benchmark_filter='^(Load/big/|ReadAndMipmap/big$)' --benchmark_repetitions=7 \
    --benchmark_enable_random_interleaving=true --benchmark_out="$FOURCORES" --benchmark_out_format=json >/dev/null
else
  echo '{"benchmarks": []}' > "$FOURCORES"
fi

# Whole process: the viewer loads the map in its first frame and draws one
# more; its log goes to the tree's log.txt as usual.
PROCESS="$BUILD/bench-process.txt"
: > "$PROCESS"
run_viewer() {  # label tree viewer-arguments...
  local out label="$1" tree="$2"
  shift 2
  # A map that cannot be loaded (no_map) ends the viewer with 1: what is
  # measured is the process all the same.
  out="$(cd "$tree" && ORV_HEADLESS_FRAMES=2 /usr/bin/time -v "$VIEWER" "$@" 2>&1 >/dev/null)" || true
  local rss wall
  rss="$(printf '%s\n' "$out" | sed -n 's/.*Maximum resident set size (kbytes): //p')"
  wall="$(printf '%s\n' "$out" | sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p')"
  echo "$label $rss $wall" >> "$PROCESS"
  printf '%-22s peak %7.1f MiB  wall %s\n' "$label" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$wall"
}
echo
echo "Whole process (headless viewer, /usr/bin/time -v):"
run_viewer no_map "$DATA" map/absent.bsp
run_viewer default "$DATA" map/T8dm6.bsp
run_viewer big "$BIG" map/big.bsp
run_viewer big_jpeg "$DATA" --game "$GAME" big

# Frames allocate nothing: the tests that count every allocation of a
# frame, by both renderers.
ALLOC="$BUILD/bench-alloc.txt"
: > "$ALLOC"
for t in "test_perf FrameAllocations.*" "test_world RenderAllocTest.*"; do
  set -- $t
  if ORV_BUILD_DIR="$BUILD" "$BUILD/tests/$1" --gtest_filter="$2" > "$BUILD/bench-alloc-$1.log" 2>&1; then
    echo "$2 passed" >> "$ALLOC"
  else
    echo "$2 FAILED" >> "$ALLOC"
  fi
done

FULLHD="$FULLHD" FOURCORES="$FOURCORES" PAIRED="$PAIRED" python3 - "$PROCESS" "$ALLOC" "${MEMORY[@]}" "$RESULTS" <<'EOF'
import json, os, re, sys

# Benchmark names without their run options ("/iterations:1", "/min_time:2.000",
# "/real_time").
def base(name):
    return re.sub(r"(/(iterations|min_time|repeats):[^/]*|/real_time)+$", "", name)
runs = {}
for path in sys.argv[3:]:
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            runs[base(b["name"])] = b
# The repetitions in random order: each one's time, and their median.
paired = {}
for b in json.load(open(os.environ["PAIRED"]))["benchmarks"]:
    entry = paired.setdefault(base(b["run_name"]), {"times": [], "median": None})
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
        entry["median"] = b
    elif b.get("run_type", "iteration") == "iteration":
        entry["times"].append(b)
alloc = [line.split() for line in open(sys.argv[2]) if line.strip()]
process = {}
for line in open(sys.argv[1]):
    label, rss, wall = line.split()
    process[label] = int(rss) * 1024 / 2**20

UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
def ms(name):
    b = runs.get(name)
    return None if b is None else b["real_time"] * UNIT[b["time_unit"]]
def counter(name, key):
    b = runs.get(name)
    return None if b is None else b.get(key)

def report(title, value, limit, unit, detail):
    if value is None or limit is None:
        print(f"\n{title}: not measured (benchmark filtered out or skipped)")
        return
    verdict = "met" if value <= limit else "MISSED"
    print(f"\n{title}: {value:.1f} {unit} against at most {limit:.1f} {unit}: {verdict}")
    for d in detail:
        print("    " + d)

def ratio(a, b):
    return "-" if a is None or b is None or b == 0 else f"{a / b:.2f}x"
def num(v, digits=1):
    return "-" if v is None else f"{v:.{digits}f}"

print("\nTargets (large map):")
idx, grep, raw, per_file = ms("LookupsIndexed/big"), ms("ScriptsGrepPass/big"), ms("ScriptsRead/big"), ms("LookupsPerFile/big")
report("Shader look-ups of one load", idx, None if grep is None else 2 * grep, "ms", [
    f"one plain read of every script (lines split into tokens, as the search reads them): {num(grep)} ms;"
    f" look-ups {ratio(idx, grep)} of it",
    f"the same files read as bytes only: {num(raw, 2)} ms; look-ups {ratio(idx, raw)} of it",
    f"the search of each file in turn, without the index: {num(per_file)} ms ({ratio(per_file, idx)} the index)",
    f"the parser opening the definitions found: {num(ms('ParserOpen/big_seek'), 2)} ms at the line's offset,"
    f" {num(ms('ParserOpen/big_skip'), 2)} ms reading the lines before it"])

def median(name):
    b = paired.get(name, {}).get("median")
    return None if b is None else b["real_time"] * UNIT[b["time_unit"]]
def spread(name):
    times = [b["real_time"] * UNIT[b["time_unit"]] for b in paired.get(name, {}).get("times", [])]
    return "-" if not times else f"{min(times):.1f} to {max(times):.1f} ms over {len(times)} repetitions"
load, floor = median("Load/big"), median("ReadAndMipmap/big")
floor_up, unc = ms("ReadAndMipmap/big_as_uploaded"), ms("LoadSteps/big_uncompressed")
steps = runs.get("LoadSteps/big", {})
split = ", ".join(f"{k[:-3]} {steps[k]:.0f}" for k in ("textures_ms", "lightmaps_ms", "faces_ms", "entities_ms", "tree_ms", "visibility_ms", "buffers_ms", "uploads_ms", "clear_ms") if k in steps)
one = ms("Load/big_workers_1")
workers = counter("Load/big", "workers") or (paired.get("Load/big", {}).get("median") or {}).get("workers")
paired_detail = (f"both are medians of repetitions run in a random order, the load's among the floor's: the load"
                 f" {spread('Load/big')}, the floor {spread('ReadAndMipmap/big')}")
report("Load of the map", load, None if floor is None else 3 * floor, "ms", [
    f"map file read and every image decoded with its mipmaps: {num(floor)} ms; the load is {ratio(load, floor)} of it",
    paired_detail,
    f"the same uploaded as a load must (compressed internal formats, brightness scale): {num(floor_up)} ms;"
    f" the load is {ratio(load, floor_up)} of it",
    f"load steps (ms): {split}",
    f"the load with the driver's texture compression off: {num(unc)} ms, {ratio(unc, floor)} the floor",
    f"of the face step: patch tessellation {num(ms('Tessellation/big'))} ms; the static buffers and groups of the frames"
    f" {num(ms('StaticBuffers/big'))} ms; the display lists of frames drawn face by face, made only for those:"
    f" {num(ms('DisplayLists/big'))} ms",
    f"on {num(workers, 0)} load threads; on one: {num(one)} ms ({ratio(one, floor)} the floor)"])
if workers is not None and workers >= 4:
    report(f"Load of the map on {workers:.0f} load threads, against the single-threaded floor", load, floor, "ms", [
        paired_detail,
        "what stays on the OpenGL thread: the shaders' parse, the faces, the tree, the visibility and the static buffers;"
        " the uploads go to the upload thread, and \"uploads\" above is the wait for them at the load's end; the driver"
        " compresses the animated textures' volumes itself (it takes no compressed volume data), from eight queue threads"
        " on in contexts of their own on the load threads, else on the upload thread"])
else:
    print("\nLoad of the map on the load threads against the single-threaded floor: not measured"
          " (fewer than 4 cores)")

gload, gfloor, gfloor_up, gunc = ms("GameLoad/big_jpeg"), ms("InflateDecodeMipmap/big_jpeg"), ms("InflateDecodeMipmap/big_jpeg_as_uploaded"), ms("GameLoad/big_jpeg_uncompressed")
fl = runs.get("InflateDecodeMipmap/big_jpeg", {})
fsplit = ", ".join(f"{k[:-3]} {fl[k]:.1f}" for k in ("map_inflate_ms", "images_inflate_ms", "images_decode_ms", "images_mipmap_ms", "lightmaps_ms") if k in fl)
report("Load of the map with 160 textures from a deflated archive of JPEG images", gload, None if gfloor_up is None else 3 * gfloor_up, "ms", [
    f"the map and every image inflated, the images decoded, their mipmaps and the light maps' built, uploaded as a load"
    f" must (compressed internal formats, brightness scale): {num(gfloor_up)} ms; the load is {ratio(gload, gfloor_up)} of it",
    f"the same uploaded without compression: {num(gfloor)} ms ({fsplit} ms);"
    f" the load with the driver's texture compression off: {num(gunc)} ms, {ratio(gunc, gfloor)} of it",
    f"on {num(counter('GameLoad/big_jpeg', 'workers'), 0)} load threads; on one: {num(ms('GameLoad/big_jpeg_workers_1'))} ms",
    f"the large map (80 textures) with loose TGA files: {num(load)} ms"])

walk, frame = counter("WalkAndCulling/big", "frame_s"), counter("WholeFrame/big", "frame_s")
report("Walk and culling of a frame", None if walk is None else walk * 1e3, None if frame is None else frame * 1e3 * 0.05, "ms", [
    f"whole frame: {num(None if frame is None else frame * 1e3, 2)} ms; walk and culling"
    f" {'-' if walk is None or not frame else f'{100 * walk / frame:.1f} %'} of it",
    f"faces drawn per frame: {num(counter('WholeFrame/big', 'faces'), 0)} of {num(counter('DisplayLists/big', 'faces'), 0)};"
    f" default map: walk {num(counter('WalkAndCulling/default', 'frame_s') * 1e3 if counter('WalkAndCulling/default', 'frame_s') else None, 3)} ms"
    f" of {num(counter('WholeFrame/default', 'frame_s') * 1e3 if counter('WholeFrame/default', 'frame_s') else None, 2)} ms"])

# Frames along the paths of the large map and of the open map written in
# other compilers' style, by both renderers side by side (frame_bench.cpp).
def frames(label, title, most_faces=None, most_triangles=None):
    b = runs.get(f"WholeFrame/{label}")
    if b is None or b.get("frame_s") is None:
        report(title, None, None, "ms", [])
        return
    new, old = b["frame_s"] * 1e3, b["baseline_frame_s"] * 1e3
    detail = [
        f"face by face, without the static buffers, measured side by side: {old:.2f} ms;"
        f" from the buffers {ratio(new, old)} of it",
        f"handing a frame to the driver: {b['submit_s'] * 1e3:.2f} ms against {b['baseline_submit_s'] * 1e3:.2f} ms;"
        f" per frame {b['draw_calls']:.0f} draw calls from the buffers, {b['groups']:.0f} groups, {b['faces_alone']:.0f} faces drawn alone",
        f"per frame {b['faces']:.0f} faces and {b['triangles']:.0f} triangles on average, {b['most_faces']:.0f} and"
        f" {b['most_triangles']:.0f} at most, along {b['frames']:.0f} stops"]
    report(title, new, old / 2, "ms", detail)
    same = b["counter_mismatches"] == 0 and b["differing_depths"] == 0
    print(f"    same counters (faces, triangles, patches) at every stop and same depths: {'met' if same else 'MISSED'}"
          f" ({b['counter_mismatches']:.0f} stops with other counters, {b['differing_depths']:.0f} depths differ"
          f" in {b['compared_frames']:.0f} compared frames)")
    print(f"    pixels that differ: {b['differing_pixels_ppm']:.1f} per million, where two faces meet a pixel's depth"
          f" exactly and the buffers draw them in another order (tests/world/renderer_match_test.cpp checks that each"
          f" is such a pixel)")
    if most_faces is not None:
        big = b["most_faces"] >= most_faces and b["most_triangles"] >= most_triangles
        print(f"    in view at some stop: at least {most_faces:,} faces and {most_triangles:,} triangles:"
              f" {'met' if big else 'MISSED'}")

print("\nTargets (frames):")
frames("big", "Frames along the large map's path")
frames("open", "Frames along the open map's path (other compilers' style)", 5000, 20000)
print("\nNo frame allocates (allocation tests, both renderers): " +
      ("met" if alloc and all(v == "passed" for _, v in alloc) else "MISSED"))
for name, verdict in alloc:
    print(f"    {name} {verdict}")

budget = counter("LoadMemory/big", "budget_MiB")
peak, bare = process.get("big"), process.get("no_map")
if budget is not None and peak is not None and bare is not None:
    data = budget - 64
    report("Peak memory of the viewer loading the map", peak, budget + bare, "MiB", [
        f"budget: the viewer without a map {bare:.1f} + map {counter('LoadMemory/big', 'map_MiB'):.1f} + textures {counter('LoadMemory/big', 'textures_MiB'):.1f}"
        f" + light maps {counter('LoadMemory/big', 'lightmaps_MiB'):.1f} (with mipmaps) + 64 MiB",
        f"growth while loading: {peak - bare:.1f} MiB in the whole process, {counter('LoadMemory/big', 'load_peak_MiB'):.1f} MiB"
        f" inside the benchmark, against {data:.1f} MiB of map data ({'within' if peak - bare <= data + 64 else 'beyond'} it + 64 MiB)",
        f"growth inside the benchmark with the driver's texture compression off:"
        f" {num(counter('LoadMemory/big_uncompressed', 'load_peak_MiB'))} MiB"])
else:
    report("Peak memory of the viewer loading the map", None, None, "MiB", [])

sky, nosky = ms("SkyFirstFrame/with_sky_box"), ms("SkyFirstFrame/without_sky_box")
report("First frame of a map with six 1024 x 1024 sky faces", sky, None if nosky is None else 1.2 * nosky, "ms", [
    f"the same map without them: {num(nosky)} ms ({ratio(sky, nosky)}); their loads"
    f" {num(counter('SkyFirstFrame/with_sky_box', 'load_ms'))} and {num(counter('SkyFirstFrame/without_sky_box', 'load_ms'))} ms,"
    f" processor time of all threads {num(counter('SkyFirstFrame/with_sky_box', 'all_threads_cpu_ms'))}"
    f" and {num(counter('SkyFirstFrame/without_sky_box', 'all_threads_cpu_ms'))} ms"])
driver, one, every = ms("UploadByDriver/big"), ms("UploadPreparedLevels/big_workers_1"), ms("UploadPreparedLevels/big_workers_all")
print("\nTexture uploads of the load (images decoded beforehand; no target):")
if driver is None or one is None or every is None:
    print("    not measured (benchmark filtered out or skipped)")
else:
    workers = counter("UploadPreparedLevels/big_workers_all", "workers")
    print(f"    by the driver (it mipmaps, brightens, compresses): {driver:.1f} ms"
          f" (images {num(counter('UploadByDriver/big', 'images_ms'))}, light maps {num(counter('UploadByDriver/big', 'lightmaps_ms'))})")
    print(f"    prepared on 1 worker: {one:.1f} ms (preparation {num(counter('UploadPreparedLevels/big_workers_1', 'prepare_ms'))},"
          f" upload {num(counter('UploadPreparedLevels/big_workers_1', 'upload_ms'))}), {ratio(driver, one)} faster")
    print(f"    prepared on {num(workers, 0)} workers: {every:.1f} ms (preparation {num(counter('UploadPreparedLevels/big_workers_all', 'prepare_ms'))},"
          f" upload {num(counter('UploadPreparedLevels/big_workers_all', 'upload_ms'))}), {ratio(driver, every)} faster")
    loss = "CompressionLoss/big"
    print(f"    loss per component against the exact levels, mean / max: driver {num(counter(loss, 'driver_mean'), 2)} / {num(counter(loss, 'driver_max'), 0)},"
          f" stb_dxt {num(counter(loss, 'fast_mean'), 2)} / {num(counter(loss, 'fast_max'), 0)},"
          f" stb_dxt high quality {num(counter(loss, 'balanced_mean'), 2)} / {num(counter(loss, 'balanced_max'), 0)}")
gbudget = counter("GameLoadMemory/big_jpeg", "budget_MiB")
gpeak = process.get("big_jpeg")
if gbudget is not None and gpeak is not None and bare is not None:
    gdata = gbudget - 64
    report("Peak memory of the viewer loading the map from its archive", gpeak, gbudget + bare, "MiB", [
        f"budget: the viewer without a map {bare:.1f} + map {counter('GameLoadMemory/big_jpeg', 'map_MiB'):.1f}"
        f" + textures {counter('GameLoadMemory/big_jpeg', 'textures_MiB'):.1f}"
        f" + light maps {counter('GameLoadMemory/big_jpeg', 'lightmaps_MiB'):.1f} (with mipmaps) + 64 MiB;"
        f" the archive is {counter('GameLoadMemory/big_jpeg', 'archive_MiB'):.1f} MiB",
        f"growth while loading: {gpeak - bare:.1f} MiB in the whole process,"
        f" {counter('GameLoadMemory/big_jpeg', 'load_peak_MiB'):.1f} MiB inside the benchmark, against {gdata:.1f} MiB"
        f" of map data ({'within' if gpeak - bare <= gdata + 64 else 'beyond'} it + 64 MiB)"])
else:
    report("Peak memory of the viewer loading the map from its archive", None, None, "MiB", [])

# Full HD, the draw calls of a frame, and the load on 4 cores.
full = {}
for b in json.load(open(os.environ["FULLHD"]))["benchmarks"]:
    if b.get("run_type", "iteration") == "iteration":
        full[base(b["name"])] = b
print("\nTargets (full HD, draw calls, 4 cores):")
floor_hd = full.get("FillFloor", {}).get("frame_s")
floor_sd = counter("FillFloor", "frame_s")
for label, title in (("big", "large map's path"), ("open", "open map's path")):
    b = full.get(f"WholeFrame/{label}")
    if b is None or floor_hd is None:
        report(f"Frames along the {title} at 1920x1080 against the fill floor", None, None, "ms", [])
        continue
    report(f"Frames along the {title} at 1920x1080 against the fill floor", b["frame_s"] * 1e3, 3 * floor_hd * 1e3,
           "ms", [f"fill floor (clear, one full-screen quad of light map x trilinear DXT1 texture, swap):"
                  f" {floor_hd * 1e3:.2f} ms at 1920x1080, {num(None if floor_sd is None else floor_sd * 1e3, 2)} ms at 800x600;"
                  f" frames {b['frame_s'] / floor_hd:.2f}x the floor",
                  f"face by face: {b['baseline_frame_s'] * 1e3:.2f} ms; per frame {b['faces']:.0f} faces,"
                  f" {b['draw_calls']:.0f} draw calls"])
for label in ("big", "open"):
    b = runs.get(f"WholeFrame/{label}")
    if b is None or b.get("passes") is None:
        report(f"Draw calls per frame, {label} map", None, None, "", [])
        continue
    sets = b.get("sets", 0)
    report(f"Draw calls per frame along the {label} map's path against groups plus passes", b["draw_calls"],
           b["passes"] + sets, "calls",
           [f"{sets:.0f} sets of one material and light map and {b['passes']:.0f} passes per frame;"
            f" {b['groups']:.0f} material groups drawn, {b['faces_alone']:.0f} faces drawn alone;"
            f" a pass that binds the light map one draw call per set, every other pass of a group, face or fog volume"
            f" one draw call"])
four = {}
for b in json.load(open(os.environ["FOURCORES"]))["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
        four[base(b["run_name"])] = b
l4, f4 = four.get("Load/big"), four.get("ReadAndMipmap/big")
if l4 is None or f4 is None:
    print("\nLoad of the map on 4 load threads (taskset to 4 cores) against the floor: not measured")
else:
    lm, fm = l4["real_time"] * UNIT[l4["time_unit"]], f4["real_time"] * UNIT[f4["time_unit"]]
    report("Load of the map on 4 load threads (taskset to 4 cores) against the single-threaded floor", lm, 1.3 * fm,
           "ms", [f"floor {fm:.1f} ms; the load {lm / fm:.2f}x it, on {num(l4.get('workers'), 0)} load threads;"
                  f" medians of 7 repetitions in a random order"])
EOF
