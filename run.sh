#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer in build/data:
#
#   ./run.sh [--game DIR] [--list] [MAP]
#
# (default map: map/T8dm6.bsp). The viewer runs in build/data, so a game
# folder, and a map given as a file, are named from where run.sh was
# started: they are handed on as absolute paths. Other map names (maps/x.bsp,
# or a bare name x) are names of the game data.
set -euo pipefail
here="$(pwd)"
cd "$(dirname "$0")"
root="$(pwd)"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --game)
      args+=("$1")
      shift
      if [ $# -gt 0 ]; then
        case "$1" in /*) args+=("$1") ;; *) args+=("$here/$1") ;; esac
        shift
      fi
      ;;
    *)
      case "$1" in
        /*) args+=("$1") ;;
        *) if [ -f "$here/$1" ]; then args+=("$here/$1"); else args+=("$1"); fi ;;
      esac
      shift
      ;;
  esac
done
cd "$root"
scripts/setup.sh
cd build/data
exec ../orvanta "${args[@]+"${args[@]}"}"
