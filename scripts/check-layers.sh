#!/bin/sh
# Checks that no folder includes a header of a folder above it. The layers,
# lowest first: res, engine/runtime, engine/db, engine/pipeline, engine/job,
# engine/run, app, ui. Prints every offending include; exits 1 if any.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
layers="res engine/runtime engine/db engine/pipeline engine/job engine/run app ui"
status=0
rank=0
for layer in $layers; do
    rank=$((rank + 1))
    [ -d "$layer" ] || continue
    higher=$(echo "$layers" | tr ' ' '\n' | tail -n +$((rank + 1)))
    for above in $higher; do
        if grep -rn "#include \"$above/" "$layer" --include='*.h' --include='*.cpp'; then
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "check-layers: every include points down or sideways"
exit $status
