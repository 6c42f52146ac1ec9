#!/usr/bin/env bash
# The layer rules of src/ (scripts/check_layers.py): the real tree keeps them,
# and the checker does catch each kind of break, shown on small copies of a
# layered tree.
set -euo pipefail
src="${ORV_SOURCE_DIR:?}"
check="$src/scripts/check_layers.py"

python3 "$check" "$src/src" || { echo "src/ breaks the layer graph (above)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
layers='core\nplatform\nfiles: core platform\nworld: core files\n'
fixture() {  # a four-library tree that keeps the rules
    rm -rf "$work/src"
    mkdir -p "$work/src/core" "$work/src/platform" "$work/src/files" "$work/src/world"
    printf '# a comment\n%b' "$layers" > "$work/src/LAYERS"
    printf '#include "core/a.h"\n#include <vector>\n' > "$work/src/core/a.cpp"
    printf '#include <unistd.h>\n#include "platform/common.h"\n' > "$work/src/platform/p.cpp"
    printf '#include "core/a.h"\n#include "platform/platform.h"\n' > "$work/src/files/f.cpp"
    printf '#include "core/a.h"\n#include "files/f.h"\n#include "world/w.h"\n' > "$work/src/world/w.cpp"
}
fixture
python3 "$check" "$work/src" > /dev/null || { echo "a tree that keeps the rules was refused"; exit 1; }

# file|line added to it|what the report must say
breaks=(
    'core/a.cpp|#include "world/w.h"|does not list world among the libraries core uses'
    # world reaches platform only through files: a direct include must be named.
    'world/w.cpp|#include "platform/platform.h"|does not list platform among the libraries world uses'
    'world/w.cpp|#include <unistd.h>|only src/platform'
    'world/w.cpp|#include <sys/stat.h>|only src/platform'
    'files/f.cpp|#include "platform/headless.h"|private to the platform'
)
for b in "${breaks[@]}"; do
    IFS='|' read -r file line want <<< "$b"
    fixture
    echo "$line" >> "$work/src/$file"
    if out="$(python3 "$check" "$work/src")"; then
        echo "not caught: $line in $file"; exit 1
    fi
    grep -q "$want" <<< "$out" || { echo "wrong report for $line in $file: $out"; exit 1; }
done

# src/LAYERS itself|what the report must say
graph_breaks=(
    'core\nplatform\nfiles: core platform\nworld: core files platform\n|world uses platform, but no file of src/world includes it'
    'core: world\nplatform\nfiles: core platform\nworld: core files\n|core uses world, which is not listed above it'
    'core\nplatform\nfiles: core platform\nworld: core files\nfiles: core\n|files is listed twice'
    'core\nplatform\nfiles: core, platform\nworld: core files\n|not .library. or .library: used'
)
for b in "${graph_breaks[@]}"; do
    IFS='|' read -r graph want <<< "$b"
    fixture
    printf '%b' "$graph" > "$work/src/LAYERS"
    if out="$(python3 "$check" "$work/src")"; then
        echo "not caught: the graph $graph"; exit 1
    fi
    grep -q "$want" <<< "$out" || { echo "wrong report for the graph $graph: $out"; exit 1; }
done

fixture
mkdir "$work/src/extra"
python3 "$check" "$work/src" > /dev/null && { echo "a folder missing from LAYERS was not caught"; exit 1; }
echo "layer rules hold"
