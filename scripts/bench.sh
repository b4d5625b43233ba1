#!/bin/bash
# Builds vesmar_bench in Release (folder build-bench) and runs it: rows per
# second of each process mode through the engine against a raw ODBC loop,
# and the engine run's peak memory.
#
#   scripts/bench.sh [--dbms sqlite|postgres] [--rows N] [--json FILE] [more vesmar_bench options]
#
# More options: --modes add,replace-same,replace-changed,full; --changes (the
# engine runs also write a change log); --raw-child
# (the raw loop in a child of its own too, for its peak memory), with
# --raw-unlocked (that child runs without the SQLite library's memory lock,
# as the engine does);
# --sqlite-options TEXT (default "JournalMode=WAL;SyncPragma=NORMAL"; ""
# for the driver's durable defaults); --child-wrapper "PROFILER ARGS" (runs
# the measured children under a profiler, "%r" naming the run).
#
# For postgres the test servers are started (scripts/test-servers.sh, in
# $VESMAR_SERVER_DIR, by default a folder of the benchmark's own so that a
# running test suite is not disturbed) unless VESMAR_TEST_PG is already set;
# servers this script started are stopped at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VESMAR_BENCH_BUILD:-"$top/build-bench"}

dbms=sqlite
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    if [ "${args[$i]}" = "--dbms" ] && [ $((i + 1)) -lt ${#args[@]} ]; then
        dbms=${args[$((i + 1))]}
    fi
done

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target vesmar_bench

if [ "$dbms" = postgres ] && [ -z "${VESMAR_TEST_PG:-}" ]; then
    export VESMAR_SERVER_DIR=${VESMAR_SERVER_DIR:-/tmp/vesmar-servers-bench}
    if [ ! -f "$VESMAR_SERVER_DIR/env" ]; then
        trap '"$top/scripts/test-servers.sh" stop >/dev/null 2>&1 || true' EXIT INT TERM
    fi
    "$top/scripts/test-servers.sh" start
    eval "$("$top/scripts/test-servers.sh" env)"
fi

"$build/bin/vesmar_bench" "$@"
