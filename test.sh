#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the plain
# build, then the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (skip it with ORV_NO_SANITIZE=1). Both builds
# treat warnings as errors, as CI (.ci/run) does: ORV_WERROR=OFF ./test.sh
# builds without that. run.sh builds without it.
set -euo pipefail
cd "$(dirname "$0")"
JOBS="$(nproc 2>/dev/null || echo 2)"
export ORV_WERROR="${ORV_WERROR:-ON}"

scripts/setup.sh
status=0
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 600) || status=1

if [ "${ORV_NO_SANITIZE:-0}" != "1" ]; then
  BUILD_DIR=build-asan CMAKE_EXTRA="-DORV_SANITIZE=ON" scripts/setup.sh
  # Leaks count as failures; tests/lsan.supp lists the few that belong to
  # system libraries. The committed fuzz corpora are replayed here too.
  SUPPRESSIONS="$(pwd)/tests/lsan.supp"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$SUPPRESSIONS:print_suppressions=0" \
     ctest --output-on-failure -j "$JOBS" --timeout 900) || status=1
fi
exit $status
