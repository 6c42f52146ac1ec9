#!/usr/bin/env bash
# The layer rules of src/ (scripts/check_layers.py): the real tree keeps them,
# and the checker does catch each kind of break, shown on small copies of a
# layered tree.
set -euo pipefail
src="${ORV_SOURCE_DIR:?}"
check="$src/scripts/check_layers.py"

python3 "$check" "$src/src" || { echo "src/ breaks the layer order (above)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fixture() {  # a two-layer tree that keeps the rules
    rm -rf "$work/src"
    mkdir -p "$work/src/core" "$work/src/platform" "$work/src/world"
    printf 'core\nplatform\nworld\n' > "$work/src/LAYERS"
    printf '#include "core/a.h"\n#include <vector>\n' > "$work/src/core/a.cpp"
    printf '#include <unistd.h>\n#include "platform/common.h"\n' > "$work/src/platform/p.cpp"
    printf '#include "core/a.h"\n#include "world/w.h"\n' > "$work/src/world/w.cpp"
}
fixture
python3 "$check" "$work/src" > /dev/null || { echo "a tree that keeps the rules was refused"; exit 1; }

breaks=(
    'core/a.cpp|#include "world/w.h"|below world'
    'world/w.cpp|#include <unistd.h>|only src/platform'
    'world/w.cpp|#include <sys/stat.h>|only src/platform'
    'world/w.cpp|#include "platform/headless.h"|private to the platform'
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
fixture
mkdir "$work/src/extra"
python3 "$check" "$work/src" > /dev/null && { echo "a folder missing from LAYERS was not caught"; exit 1; }
echo "layer rules hold"
