#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages that
# are missing, configures and builds.
#
#   scripts/setup.sh viewer   the viewer alone: its packages, its targets
#                             (the program and build/data), as run.sh needs
#   scripts/setup.sh all      everything: the test tools too, every target
#
# Settings (environment): BUILD_DIR (default build), CMAKE_EXTRA (more
# arguments to cmake), ORV_WERROR (ON: warnings are errors; default OFF,
# CI turns it on), ORV_BUILD_LOG (a file: the output of apt-get, cmake and
# the build goes there, with one line of progress on stderr; unset: on the
# terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-all}"

# What the viewer needs to build and to run.
VIEWER_PACKAGES=(
  build-essential cmake pkg-config
  libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libfreetype-dev fonts-dejavu-core libpng-dev libjpeg62-turbo-dev zlib1g-dev libstb-dev
)
# What the tests, the benchmarks and the checks need besides.
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool openbox zip python3 libx11-dev gdb
  chromium
  clang clang-format libclang-rt-14-dev valgrind
)
case "$mode" in
  viewer) PACKAGES=("${VIEWER_PACKAGES[@]}") ;;
  all) PACKAGES=("${VIEWER_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: scripts/setup.sh viewer|all" >&2; exit 2 ;;
esac

log="${ORV_BUILD_LOG:-}"
# Output of the steps: into the log when one is given, else as it comes.
quiet() {
  if [ -n "$log" ]; then "$@" >>"$log" 2>&1; else "$@"; fi
}
# The progress line is redrawn in place on a terminal; elsewhere (stderr
# taken by a script) each step is one line.
say() {
  [ -n "$log" ] || return 0
  if [ -t 2 ]; then
    printf '\r\033[K%s' "$*" >&2
  elif [ "${said:-}" != "${1%% \[*}" ]; then
    said="${1%% \[*}"
    printf '%s\n' "$said" >&2
  fi
}
failed() {
  if [ -n "$log" ]; then
    printf '\n%s failed; the end of %s:\n' "$1" "$log" >&2
    tail -n 30 "$log" >&2
  fi
  exit 1
}
if [ -n "$log" ]; then mkdir -p "$(dirname "$log")"; : >"$log"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "orvanta: installing ${missing[*]}"
  [ -n "$log" ] || echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  quiet $SUDO apt-get update -qq || failed "apt-get update"
  quiet env DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" || failed "apt-get install"
fi

BUILD_DIR="${BUILD_DIR:-build}"
JOBS="$(nproc 2>/dev/null || echo 2)"
TESTS=()
[ "$mode" = all ] && TESTS=(-DORV_TESTS=ON)
say "orvanta: configuring $BUILD_DIR"
quiet cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_WERROR="${ORV_WERROR:-OFF}" \
  "${TESTS[@]}" ${CMAKE_EXTRA:-} >/dev/null || failed "cmake"
if [ "$mode" = viewer ]; then
  if [ -n "$log" ]; then
    # One line of progress: the percentage the build prints, as it goes.
    if ! cmake --build "$BUILD_DIR" -j "$JOBS" --target orv_viewer 2>&1 |
      while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        case "$line" in "["*"%]"*) say "orvanta: building the viewer (log: $log) ${line%%]*}]" ;; esac
      done; then
      failed "the build"
    fi
    if [ -n "$log" ] && [ -t 2 ]; then printf '\r\033[K' >&2; fi
  else
    cmake --build "$BUILD_DIR" -j "$JOBS" --target orv_viewer
  fi
else
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi
