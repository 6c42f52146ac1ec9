#!/usr/bin/env bash
# Runs the libFuzzer targets in parallel, each from its committed seed corpus.
#
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DORV_FUZZ=ON -DORV_SANITIZE=ON
#   cmake --build build-fuzz -j8
#   fuzz/run.sh                      # every target
#   fuzz/run.sh tga zip              # some of them
#
# Settings (environment):
#   ORV_FUZZ_BUILD  build directory of the fuzz targets (default build-fuzz)
#   ORV_FUZZ_TIME   seconds per target (default 600)
#   ORV_FUZZ_RUNS   executions per target at most (default 1000000)
#   ORV_FUZZ_FORK   parallel processes per target (default 1)
#   ORV_FUZZ_OUT    where the runs go (default <build>/fuzz-runs)
#
# Limits: 1 s per input, 2 GB of memory, 64 MB for any single allocation.
# Each target gets <out>/<target>/: corpus/ (the inputs it found, seeded
# with a copy of fuzz/corpus/<target>; a second run goes on from there),
# artifacts/ (inputs that crashed, leaked or took longer than a second,
# each replayable with fuzz_replay_<target>), and fuzz.log (libFuzzer's output, ending
# with its final statistics). A target's working directory is a private
# temporary directory, so every path given to libFuzzer is absolute.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="$(realpath -m "${ORV_FUZZ_BUILD:-build-fuzz}")"
TIME="${ORV_FUZZ_TIME:-600}"
RUNS="${ORV_FUZZ_RUNS:-1000000}"
FORK="${ORV_FUZZ_FORK:-1}"
OUT="$(realpath -m "${ORV_FUZZ_OUT:-$BUILD/fuzz-runs}")"
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then TARGETS=(world_load tga font shader entities key_bindings zip files image_decode); fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}"

pids=()
for t in "${TARGETS[@]}"; do
  bin="$BUILD/fuzz/fuzz_$t"
  if [ ! -x "$bin" ]; then echo "missing $bin (build $BUILD with -DORV_FUZZ=ON)" >&2; exit 2; fi
  dir="$OUT/$t"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp -n "$ROOT/fuzz/corpus/$t/"* "$dir/corpus/" 2>/dev/null || true
  fork=()
  if [ "$FORK" -gt 1 ]; then fork=(-fork="$FORK" -ignore_crashes=0); fi
  # The inputs stay below 100 KB: a single allocation of 64 MB can only come
  # from a count that was not checked against the file.
  (cd "$dir" && exec "$bin" "${fork[@]}" -max_total_time="$TIME" -runs="$RUNS" -rss_limit_mb=2048 -timeout=1 \
      -malloc_limit_mb=64 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/fuzz.log" 2>&1) &
  pids+=($!)
  echo "fuzz_$t: pid $! -> $dir"
done

status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "fuzz_${TARGETS[$i]} stopped with a finding: see $OUT/${TARGETS[$i]}" >&2; status=1; }
done
for t in "${TARGETS[@]}"; do
  echo "== $t"
  grep -E "^stat::|^#[0-9]+.*DONE|Done [0-9]+ runs|ERROR|SUMMARY" "$OUT/$t/fuzz.log" | tail -12
  ls "$OUT/$t/artifacts" 2>/dev/null | sed 's/^/  artifact: /'
done
exit $status
