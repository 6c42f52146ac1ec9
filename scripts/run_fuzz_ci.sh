#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs every target for a while from its
# committed corpus, as many at a time as there are cores, so that each has a
# core for the whole time. Fails when a target finds anything.
#
#   scripts/run_fuzz_ci.sh [SECONDS]    # seconds per target, 30 unless given
#
# Settings (environment): ORV_FUZZ_BUILD, the build directory (build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${1:-30}"
BUILD="${ORV_FUZZ_BUILD:-build-fuzz}"
JOBS="$(nproc 2>/dev/null || echo 2)"
TARGETS=(world_load tga font shader entities key_bindings zip files image_decode)

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON -DORV_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"

# Each run starts from the committed corpus alone, not from what an earlier
# run found.
out="$BUILD/fuzz-ci"
rm -rf "$out"
status=0
for ((i = 0; i < ${#TARGETS[@]}; i += JOBS)); do
  ORV_FUZZ_BUILD="$BUILD" ORV_FUZZ_TIME="$SECONDS_PER_TARGET" ORV_FUZZ_RUNS=-1 ORV_FUZZ_OUT="$out" \
    fuzz/run.sh "${TARGETS[@]:i:JOBS}" || status=1
done
exit $status
