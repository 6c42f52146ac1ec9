#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds everything, and runs
# the whole test suite: the plain
# build, then the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (skip it with ORV_NO_SANITIZE=1). CI (.ci/run)
# runs it with ORV_WERROR=ON, so that both builds treat warnings as errors;
# without it the build matches run.sh's and is not redone between the two.
set -euo pipefail
cd "$(dirname "$0")"
JOBS="$(nproc 2>/dev/null || echo 2)"
export ORV_WERROR="${ORV_WERROR:-OFF}"

scripts/setup.sh all
status=0
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 600) || status=1

if [ "${ORV_NO_SANITIZE:-0}" != "1" ]; then
  BUILD_DIR=build-asan CMAKE_EXTRA="-DORV_SANITIZE=ON" scripts/setup.sh all
  # Leaks count as failures; tests/lsan.supp lists the few that belong to
  # system libraries. The committed fuzz corpora are replayed here too.
  # intercept_tls_get_addr=0: the leak check at exit otherwise follows the
  # dynamic thread-local blocks the OpenGL driver's libraries leave behind,
  # and can die on a stale one after the test has passed.
  SUPPRESSIONS="$(pwd)/tests/lsan.supp"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions=$SUPPRESSIONS:print_suppressions=0" \
     ctest --output-on-failure -j "$JOBS" --timeout 900) || status=1
fi
exit $status
