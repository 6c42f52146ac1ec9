#!/usr/bin/env bash
# Lists the tracked C++ sources that differ from what clang-format makes of
# them with .clang-format, and fails when there is any. Fix one with
# `clang-format -i FILE`.
#
#   scripts/check_format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup.sh installs it)"; exit 2; }
differ=0
while IFS= read -r -d '' file; do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    echo "$file"
    differ=$((differ + 1))
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
if [ "$differ" -gt 0 ]; then
  echo "check_format: $differ files differ from .clang-format (clang-format -i FILE)"
  exit 1
fi
echo "check_format: every tracked C++ source is formatted"
