#!/usr/bin/env bash
# Installs what the viewer needs, builds the viewer alone (not the tests:
# ./test.sh builds those) and starts it in build/data:
#
#   ./run.sh [--game DIR|ARCHIVE]... [--list] [options] [MAP]
#
# (default map: map/T8dm6.bsp; ./run.sh --help lists the options). The
# build's output goes to build/build.log, with one line of progress on
# stderr, so that what follows is the viewer's own output. The viewer runs
# in build/data, so a game folder, and a map given as a file, are named
# from where run.sh was started: they are handed on as absolute paths.
# Other map names (maps/x.bsp, or a bare name x) are names of the game data.
set -euo pipefail
here="$(pwd)"
cd "$(dirname "$0")"
root="$(pwd)"
absolute() {
  case "$1" in /*) printf '%s' "$1" ;; *) printf '%s' "$here/$1" ;; esac
}
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --game | --binds | --shots | --data)
      args+=("$1")
      shift
      if [ $# -gt 0 ]; then
        args+=("$(absolute "$1")")
        shift
      fi
      ;;
    --game=* | --binds=* | --shots=* | --data=*)
      args+=("${1%%=*}=$(absolute "${1#*=}")")
      shift
      ;;
    -*)
      args+=("$1")
      shift
      ;;
    *)
      if [ -f "$here/$1" ]; then args+=("$(absolute "$1")"); else args+=("$1"); fi
      shift
      ;;
  esac
done
cd "$root"
ORV_BUILD_LOG="$root/build/build.log" scripts/setup.sh viewer
cd build/data
exec ../orvanta "${args[@]+"${args[@]}"}"
