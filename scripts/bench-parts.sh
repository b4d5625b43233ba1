#!/bin/bash
# Times one ADD of N rows from PostgreSQL into PostgreSQL against the same
# ADD run as P parts at once ("--part=I/P"), each in batches through COPY,
# and checks that both destinations equal the source.
#
#   scripts/bench-parts.sh [--rows N] [--parts P] [--batch B] [--vesmar PATH]
#
# The test servers are used (scripts/test-servers.sh, in $VESMAR_SERVER_DIR)
# unless VESMAR_TEST_PG is set already; servers this script started are
# stopped at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rows=1000000
parts=4
batch=10000  # --batch 0: row mode
vesmar="$top/build/bin/vesmar"
while [ $# -gt 0 ]; do
    case "$1" in
        --rows) rows=$2; shift 2 ;;
        --parts) parts=$2; shift 2 ;;
        --batch) batch=$2; shift 2 ;;
        --vesmar) vesmar=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

started=0
if [ -z "${VESMAR_TEST_PG:-}" ]; then
    export VESMAR_SERVER_DIR=${VESMAR_SERVER_DIR:-/tmp/vesmar-bench-parts-servers}
    "$top/scripts/test-servers.sh" start >/dev/null
    started=1
    eval "$("$top/scripts/test-servers.sh" env)"
fi
work=$(mktemp -d)
# The server's address and user from the connection string.
attr() { sed -n "s/.*;$1=\([^;]*\).*/\1/p" <<<";$VESMAR_TEST_PG"; }
export PGHOST=$(attr SERVER) PGPORT=$(attr PORT) PGUSER=$(attr UID) PGPASSWORD=$(attr PWD)
psql_in() { psql -q -v ON_ERROR_STOP=1 -d "$1" -c "$2"; }
cleanup() {
    [ -n "${VESMAR_BENCH_KEEP:-}" ] || rm -rf "$work"
    for db in parts_src parts_one parts_many; do
        psql_in "$(attr DATABASE)" "drop database if exists $db" 2>/dev/null || true
    done
    if [ $started -eq 1 ]; then "$top/scripts/test-servers.sh" stop >/dev/null; fi
}
trap cleanup EXIT
for db in parts_src parts_one parts_many; do
    psql_in "$(attr DATABASE)" "drop database if exists $db"
    psql_in "$(attr DATABASE)" "create database $db"
done
psql_in parts_src "create table big (id integer primary key, name varchar(40), price numeric(12,2))"
psql_in parts_src "insert into big select g, 'строка ' || g, g % 1000 + 0.25 from generate_series(1, $rows) g"
psql_in parts_src "analyze big"
for db in parts_one parts_many; do
    psql_in "$db" "create table big (id integer not null, name varchar(40), price numeric(12,2))"
done

connect() { sed "s/DATABASE=[^;]*/DATABASE=$1/; s/DRIVER={\([^}]*\)}/DRIVER=\1/" <<<"$VESMAR_TEST_PG"; }
pipeline() {
    printf '// bench\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(%s)\r\nDestination(%s)\r\n}\r\n' \
        "$(connect parts_src)" "$(connect "$1")"
    printf 'VESMAR{\r\nName(big)\r\nSchema(COLUMNS)\r\nConvertText(UNCHANGED)\r\n'
    printf 'Source(select id, name, price from big)\r\nMessage()\r\n'
    printf 'Destination(process=ADD owner= table=big\r\ncolumns(K:ID=$ID;NAME=$NAME;PRICE=$PRICE))\r\n}\r\n'
}
pipeline parts_one >"$work/one.ppl"
pipeline parts_many >"$work/many.ppl"
printf '[Software]\nVesmar\\3.3\\Config\\options\\DirLog=%s/\nVesmar\\3.3\\Config\\options\\FileLog=protocol.txt\n' \
    "$work" >"$work/vesmar.ini"
export VESMAR_CONFIG="$work/vesmar.ini"

now() { date +%s.%N; }
begin=$(now)
env -u DISPLAY "$vesmar" -f "$work/one.ppl" -v --batch=$batch --summary="$work/one.json"
one=$(echo "$(now) - $begin" | bc)

begin=$(now)
pids=()
for ((i = 0; i < parts; i++)); do
    env -u DISPLAY "$vesmar" -f "$work/many.ppl" -v --batch=$batch --part=$i/$parts \
        --summary="$work/part-$i.json" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
many=$(echo "$(now) - $begin" | bc)
[ $status -eq 0 ] || { echo "a part failed" >&2; exit 1; }

check='select count(*), count(distinct id), sum(id::bigint), sum(price) from big'
expected=$(psql -At -d parts_src -c "$check")
for db in parts_one parts_many; do
    got=$(psql -At -d "$db" -c "$check")
    [ "$got" = "$expected" ] || { echo "$db differs from the source: $got, not $expected" >&2; exit 1; }
done
printf 'ADD of %d rows, PostgreSQL to PostgreSQL, --batch=%d\n' "$rows" "$batch"
printf '  one run:            %6.1f s\n' "$one"
printf '  %d parts at once:    %6.1f s  (%.2f times as fast)\n' "$parts" "$many" \
    "$(echo "$one / $many" | bc -l)"
