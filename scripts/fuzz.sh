#!/bin/bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#
#   scripts/fuzz.sh short            every target ~10 s (what the tests run),
#                                    with a fixed seed, so that a run over the
#                                    same tree searches the same inputs
#   scripts/fuzz.sh long [seconds]   every target `seconds` (default 600), each
#                                    run with a fresh seed to search further
#   scripts/fuzz.sh build            only configure and build
#   scripts/fuzz.sh replay           run every target once over its seeds
#   scripts/fuzz.sh roundtrip [seconds]
#                                    the generated CREATE round trip between
#                                    the test servers and SQLite (default 600 s),
#                                    each round with a fresh seed; needs a
#                                    test build (VESMAR_ROUNDTRIP_BUILD, default
#                                    build) and the servers' environment
#                                    (scripts/test-servers.sh env); a finding
#                                    prints VESMAR_ROUNDTRIP_SEED to repeat it
#
# Targets may be named after the mode to run only those:
#   scripts/fuzz.sh long 120 field_map command_table
#
# Environment: VESMAR_FUZZ_BUILD (build folder, default build-fuzz),
# VESMAR_FUZZ_JOBS (targets run at once, default 6), VESMAR_FUZZ_WORK (work
# folder for new corpus entries, artifacts and logs, default
# <build folder>/fuzz-work).
#
# Seeds and regression inputs live in tests/fuzz/corpus/<target> and are only
# read; what the fuzzer finds goes to the work folder, never into the tree.
# A crash, leak, timeout or failed check leaves its input in
# <work>/<target>/artifacts and makes the script exit non-zero; to keep one as
# a regression case copy it into tests/fuzz/corpus/<target>.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)

mode=${1:-short}
[ $# -gt 0 ] && shift

# The round trip runs the reliability tests' generator, not libFuzzer.
if [ "$mode" = roundtrip ]; then
    seconds=${1:-600}
    tests="${VESMAR_ROUNDTRIP_BUILD:-$top/build}/bin/vesmar_reliability_tests"
    [ -x "$tests" ] || {
        echo "no $tests: build with -DVESMAR_TESTS=ON first" >&2
        exit 1
    }
    export VESMAR_ROUNDTRIP_TABLES=${VESMAR_ROUNDTRIP_TABLES:-4}
    end=$((SECONDS + seconds))
    rounds=0
    while [ $SECONDS -lt $end ]; do
        seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
        if ! VESMAR_ROUNDTRIP_SEED=$seed "$tests" \
            --gtest_filter='Routes/GeneratedRoundTripTest.*' >"/tmp/vesmar-roundtrip-$seed.log" 2>&1; then
            echo "roundtrip: FINDING with VESMAR_ROUNDTRIP_SEED=$seed" \
                "VESMAR_ROUNDTRIP_TABLES=$VESMAR_ROUNDTRIP_TABLES (log: /tmp/vesmar-roundtrip-$seed.log)"
            grep -a -m 10 -E "got '|Поле|ERROR" "/tmp/vesmar-roundtrip-$seed.log" | sed 's/^/    /' || true
            exit 1
        fi
        rm -f "/tmp/vesmar-roundtrip-$seed.log"
        rounds=$((rounds + 1))
    done
    echo "roundtrip: no findings ($rounds rounds of $VESMAR_ROUNDTRIP_TABLES tables per route)"
    exit 0
fi

case "$mode" in
short)
    seconds=10
    ;;
long)
    seconds=600
    if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
        seconds=$1
        shift
    fi
    ;;
build | replay) seconds=0 ;;
*)
    echo "usage: $0 short | long [seconds] | build | replay [target...] | roundtrip [seconds]" >&2
    exit 2
    ;;
esac

build=${VESMAR_FUZZ_BUILD:-"$top/build-fuzz"}
work=${VESMAR_FUZZ_WORK:-"$build/fuzz-work"}
jobs=${VESMAR_FUZZ_JOBS:-6}
seeds="$top/tests/fuzz/corpus"
dicts="$top/tests/fuzz/dict"

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESMAR_FUZZ=ON -DVESMAR_TESTS=OFF -DVESMAR_BENCH=OFF >/dev/null

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(cmake --build "$build" --target help |
        sed -n 's/^\.\.\. fuzz_\([A-Za-z0-9_]*\).*/\1/p' | sort)
fi
[ ${#targets[@]} -gt 0 ] || {
    echo "no fuzz targets configured in $build" >&2
    exit 1
}

# Each target is built on its own, so one that does not build (a library it
# needs is half-written) does not keep the others from running.
failed=0
built=()
: >"$build/fuzz-build.log"
for target in "${targets[@]}"; do
    if cmake --build "$build" -j"$jobs" --target "fuzz_$target" >>"$build/fuzz-build.log" 2>&1; then
        built+=("$target")
    else
        echo "$target: BUILD FAILED (log: $build/fuzz-build.log)" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] || grep -m 10 'error:' "$build/fuzz-build.log" >&2 || true
[ "$mode" = build ] && exit $failed

# Runs one target; its output goes to <work>/<target>/fuzz.log.
run_target() {
    local target=$1
    local exe="$build/bin/fuzz_$target"
    local dir="$work/$target"
    [ -x "$exe" ] || {
        echo "$target: no such target" >&2
        return 1
    }
    mkdir -p "$dir/corpus" "$dir/artifacts" "$seeds/$target"
    local options=(-artifact_prefix="$dir/artifacts/" -timeout=20 -rss_limit_mb=2048
        -malloc_limit_mb=1024 -detect_leaks=1 -print_final_stats=1)
    [ -f "$dicts/$target.dict" ] && options+=(-dict="$dicts/$target.dict")
    case "$mode" in
    replay) options+=(-runs=0) ;;
    short) options+=(-seed=1 -max_total_time="$seconds") ;;
    *) options+=(-max_total_time="$seconds") ;;
    esac
    local status=0
    # New entries go to the work corpus (the first folder); the seeds are read.
    "$exe" "${options[@]}" "$dir/corpus" "$seeds/$target" >"$dir/fuzz.log" 2>&1 || status=$?
    local found
    found=$(find "$dir/artifacts" -type f -newer "$dir/started" 2>/dev/null | head -n 5)
    local runs
    runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz.log" | grep -o '[0-9]*$' || true)
    if [ $status -ne 0 ] || [ -n "$found" ]; then
        echo "$target: FINDING (exit $status) log: $dir/fuzz.log"
        grep -a -m 5 -E 'ERROR:|runtime error|check failed|SUMMARY' "$dir/fuzz.log" | sed 's/^/    /' || true
        for f in $found; do echo "    input: $f"; done
        return 1
    fi
    echo "$target: ok, ${runs:-?} runs"
}

# Undefined behaviour stops a run like a crash, so the fuzzer keeps its input.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

mkdir -p "$work"
pids=()
for target in "${built[@]}"; do
    mkdir -p "$work/$target"
    touch "$work/$target/started"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
    run_target "$target" &
    pids+=($!)
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
done
if [ $failed -ne 0 ]; then
    echo "fuzzing found problems" >&2
    exit 1
fi
echo "fuzzing: no findings (${#built[@]} targets, mode $mode)"
