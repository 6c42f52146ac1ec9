#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer in build/data on
# the given map (default: map/T8dm6.bsp).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cd build/data
exec ../orvanta "$@"
