#!/bin/bash
# Builds Vesmar and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (g++, VESMAR_SANITIZE=ON) and runs the tests under them, against PostgreSQL
# and MariaDB servers of its own that it stops again at the end.
#
#   scripts/sanitize.sh [ctest arguments...]     e.g. scripts/sanitize.sh -R Pipeline
#
# Environment: VESMAR_SANITIZE_BUILD (build folder, default build-asan),
# VESMAR_SANITIZE_JOBS (parallel build and test jobs, default 6). When
# VESMAR_TEST_PG and VESMAR_TEST_MARIADB are already set, those servers are
# used and none is started.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VESMAR_SANITIZE_BUILD:-"$top/build-asan"}
jobs=${VESMAR_SANITIZE_JOBS:-6}

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESMAR_SANITIZE=ON \
    -DVESMAR_TESTS=ON -DVESMAR_BENCH=OFF >/dev/null
# Keep going past a target that does not build, so that the others still run.
build_status=0
cmake --build "$build" -j"$jobs" -- -k >"$build/sanitize-build.log" 2>&1 || build_status=$?
if [ $build_status -ne 0 ]; then
    grep -E 'error:|Error [0-9]' "$build/sanitize-build.log" | head -n 20 >&2
    echo "sanitize: some targets did not build (log: $build/sanitize-build.log)" >&2
fi

if [ -z "${VESMAR_TEST_PG:-}" ] || [ -z "${VESMAR_TEST_MARIADB:-}" ]; then
    export VESMAR_SERVER_DIR="${VESMAR_SERVER_DIR:-$(mktemp -d /tmp/vesmar-servers-asan.XXXXXX)}"
    trap '"$top/scripts/test-servers.sh" stop >/dev/null 2>&1 || true' EXIT INT TERM
    "$top/scripts/test-servers.sh" start
    eval "$("$top/scripts/test-servers.sh" env)"
fi

# Slow unwinding gives the stacks through the drivers (built without frame
# pointers) that the leak suppressions match.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/sanitizer/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen

cd "$build"
# The tests of the drivers' statement limits send statements of up to 30 000
# parameters and batches of 100 000 rows: under the sanitizers they take
# most of the stage's time and check the drivers rather than our memory.
# The plain stage runs them; here they are left out unless asked for by name
# (VESMAR_SANITIZE_ALL=1 runs everything).
exclude=()
if [ -z "${VESMAR_SANITIZE_ALL:-}" ] && [ $# -eq 0 ]; then
    exclude=(-E 'BatchSizeCommandTest|KeysLookupTest\.TheMostKeysOneStatementTakesAreFound|InsertWriterTest\.ABatchOfMoreValuesThanOneStatementTakesIsSplit')
fi
test_status=0
ctest --output-on-failure -j"$jobs" "${exclude[@]}" "$@" || test_status=$?
[ $test_status -eq 0 ] && [ $build_status -eq 0 ]
