#!/bin/bash
# Starts and stops the PostgreSQL 15 and MariaDB servers that the database
# tests run against, each in a throwaway folder on a loopback TCP port.
#
#   scripts/test-servers.sh start   start both (reuse them when already running)
#   scripts/test-servers.sh env     print the export lines of the connection strings
#   scripts/test-servers.sh stop    stop both and remove the folder
#
# The folder is $VESMAR_SERVER_DIR (default /tmp/vesmar-servers). After start,
# `. "$VESMAR_SERVER_DIR/env"` sets VESMAR_TEST_PG and VESMAR_TEST_MARIADB.
# Passwords are random per start. Run as root, the servers run as the system
# user vesmar-test, which is created when missing; otherwise as the caller.
set -euo pipefail

DIR=${VESMAR_SERVER_DIR:-/tmp/vesmar-servers}
MARKER=.vesmar-test-servers
PG_BIN=/usr/lib/postgresql/15/bin
# Through the narrow ODBC API both psqlodbc builds pass UTF-8 text through
# unchanged; the Unicode one also lists the wide type codes in its type list,
# as the MariaDB driver (Unicode only) reports them for text columns.
PG_DRIVER="PostgreSQL Unicode"
MARIADB_DRIVER="MariaDB Unicode"
TEST_USER=vesmar
TEST_DB=vesmar
SERVICE_USER=vesmar-test
WAIT_SECONDS=30

die() {
    echo "test-servers: $*" >&2
    exit 1
}

# Runs a command as the user that owns the servers. setpriv execs in place,
# so a server's pid is the pid that was started.
as_service() {
    "${SERVICE_PREFIX[@]}" "$@"
}
SERVICE_PREFIX=(env)
if [ "$(id -u)" -eq 0 ]; then
    SERVICE_PREFIX=(setpriv --reuid="$SERVICE_USER" --regid="$SERVICE_USER" --init-groups --)
fi

ensure_service_user() {
    [ "$(id -u)" -eq 0 ] || return 0
    if ! getent passwd "$SERVICE_USER" >/dev/null; then
        useradd --system --no-create-home --home-dir /nonexistent \
            --shell /usr/sbin/nologin "$SERVICE_USER"
    fi
}

port_free() {
    if command -v ss >/dev/null; then
        [ -z "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]
    else
        # Without ss: a port that takes a connection is in use.
        ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
    fi
}

# First free port from $1 upwards.
free_port() {
    local port=$1
    while ! port_free "$port"; do
        port=$((port + 1))
        [ "$port" -lt $(($1 + 200)) ] || die "no free port near $1"
    done
    echo "$port"
}

random_password() {
    # Letters and digits only, so the value needs no quoting in a connection string.
    head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24
}

pg_running() {
    [ -f "$DIR/pg/data/postmaster.pid" ] && as_service "$PG_BIN/pg_ctl" -D "$DIR/pg/data" status >/dev/null 2>&1
}

mariadb_running() {
    [ -S "$DIR/mariadb/mysqld.sock" ] &&
        mariadb-admin --no-defaults --socket="$DIR/mariadb/mysqld.sock" -uroot \
            --connect-timeout=2 ping >/dev/null 2>&1
}

start_postgres() {
    local port=$1 password=$2
    local data=$DIR/pg/data
    mkdir -p "$DIR/pg"
    chown_service "$DIR/pg"
    as_service "$PG_BIN/initdb" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 >"$DIR/pg/initdb.log" 2>&1 ||
        { cat "$DIR/pg/initdb.log" >&2; die "PostgreSQL initdb failed"; }
    # Durability is worthless for throwaway test data; speed is not.
    cat >>"$data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$DIR/pg'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
EOF
    if ! as_service "$PG_BIN/pg_ctl" -D "$data" -l "$DIR/pg/server.log" -w -t "$WAIT_SECONDS" \
        start >/dev/null; then
        cat "$DIR/pg/server.log" >&2 || true
        die "PostgreSQL did not start within $WAIT_SECONDS s"
    fi
    # CREATEROLE: tests make short-lived roles whose passwords need quoting
    # in a connection string.
    psql -X -q -v ON_ERROR_STOP=1 -h "$DIR/pg" -p "$port" -U postgres -d postgres <<EOF
CREATE ROLE $TEST_USER LOGIN CREATEDB CREATEROLE PASSWORD '$password';
CREATE DATABASE $TEST_DB OWNER $TEST_USER;
EOF
    # The test user over TCP with its password, as the tests will connect.
    PGPASSWORD=$password PGCONNECT_TIMEOUT=5 psql -X -q -h 127.0.0.1 -p "$port" \
        -U "$TEST_USER" -d "$TEST_DB" -c 'SELECT 1' >/dev/null ||
        { cat "$DIR/pg/server.log" >&2; die "PostgreSQL refuses the test user"; }
}

start_mariadb() {
    local port=$1 password=$2
    local base=$DIR/mariadb
    # A temporary folder of its own: a starting server removes every
    # "#sql..." file in its temporary folder, which in a shared /tmp would
    # be the temporary tables of another server that is running.
    mkdir -p "$base/tmp"
    chown_service "$base"
    chown_service "$base/tmp"
    as_service mariadb-install-db --no-defaults --datadir="$base/data" --tmpdir="$base/tmp" \
        --auth-root-authentication-method=normal --skip-test-db \
        >"$base/install.log" 2>&1 ||
        { cat "$base/install.log" >&2; die "mariadb-install-db failed"; }
    # In its own session, so that ending the caller's process group leaves it alone.
    setsid "${SERVICE_PREFIX[@]}" mariadbd --no-defaults --datadir="$base/data" --socket="$base/mysqld.sock" \
        --port="$port" --bind-address=127.0.0.1 --pid-file="$base/mysqld.pid" \
        --tmpdir="$base/tmp" --log-error="$base/server.log" --skip-name-resolve --skip-log-bin \
        --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
        --innodb-buffer-pool-size=64M --character-set-server=utf8mb4 \
        --collation-server=utf8mb4_general_ci --max-connections=200 \
        </dev/null >/dev/null 2>&1 &
    local pid=$! waited=0
    until mariadb_running; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge $((WAIT_SECONDS * 10)) ]; then
            cat "$base/server.log" >&2 || true
            die "MariaDB did not start within $WAIT_SECONDS s"
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    # The test user may create and drop the per-test databases, all named vesmar*.
    mariadb --no-defaults --socket="$base/mysqld.sock" -uroot <<EOF
CREATE USER '$TEST_USER'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$TEST_USER'@'localhost' IDENTIFIED BY '$password';
CREATE DATABASE $TEST_DB;
GRANT ALL PRIVILEGES ON \`vesmar%\`.* TO '$TEST_USER'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`vesmar%\`.* TO '$TEST_USER'@'localhost';
EOF
    mariadb --no-defaults -h 127.0.0.1 -P "$port" -u"$TEST_USER" -p"$password" \
        --connect-timeout=5 -e 'SELECT 1' "$TEST_DB" >/dev/null ||
        { cat "$base/server.log" >&2; die "MariaDB refuses the test user"; }
}

chown_service() {
    [ "$(id -u)" -eq 0 ] && chown "$SERVICE_USER:" "$1"
    return 0
}

stop_servers() {
    if [ -f "$DIR/pg/data/postmaster.pid" ]; then
        as_service "$PG_BIN/pg_ctl" -D "$DIR/pg/data" -m fast -w -t "$WAIT_SECONDS" stop \
            >/dev/null 2>&1 || true
    fi
    if [ -f "$DIR/mariadb/mysqld.pid" ]; then
        local pid
        pid=$(cat "$DIR/mariadb/mysqld.pid")
        if kill "$pid" 2>/dev/null; then
            local waited=0
            while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt $((WAIT_SECONDS * 10)) ]; do
                sleep 0.1
                waited=$((waited + 1))
            done
        fi
    fi
}

remove_folder() {
    [ -e "$DIR" ] || return 0
    # Only ever remove a folder this script made (or an empty one).
    if [ ! -f "$DIR/$MARKER" ]; then
        rmdir "$DIR" 2>/dev/null || die "$DIR was not made by this script; not removing it"
        return 0
    fi
    rm -rf "$DIR"
}

cmd_start() {
    if [ -f "$DIR/env" ] && pg_running && mariadb_running; then
        echo "test-servers: reusing the servers in $DIR" >&2
        return 0
    fi
    # A half-started or stale folder: clear it and start over.
    stop_servers
    remove_folder

    ensure_service_user
    mkdir -p "$DIR"
    chmod 755 "$DIR"
    touch "$DIR/$MARKER"
    chown_service "$DIR"

    local pg_port mariadb_port pg_password mariadb_password
    pg_port=$(free_port "${VESMAR_PG_PORT:-55432}")
    mariadb_port=$(free_port "${VESMAR_MARIADB_PORT:-53306}")
    pg_password=$(random_password)
    mariadb_password=$(random_password)

    start_postgres "$pg_port" "$pg_password" &
    local pg_job=$!
    start_mariadb "$mariadb_port" "$mariadb_password" &
    local mariadb_job=$!
    local failed=0
    wait "$pg_job" || failed=1
    wait "$mariadb_job" || failed=1
    if [ "$failed" -ne 0 ]; then
        stop_servers
        die "start failed; the logs are in $DIR"
    fi

    umask 077
    cat >"$DIR/env.tmp" <<EOF
export VESMAR_TEST_PG='DRIVER={$PG_DRIVER};SERVER=127.0.0.1;PORT=$pg_port;DATABASE=$TEST_DB;UID=$TEST_USER;PWD=$pg_password'
export VESMAR_TEST_MARIADB='DRIVER={$MARIADB_DRIVER};SERVER=127.0.0.1;PORT=$mariadb_port;DATABASE=$TEST_DB;UID=$TEST_USER;PWD=$mariadb_password'
EOF
    mv "$DIR/env.tmp" "$DIR/env"
    echo "test-servers: PostgreSQL on 127.0.0.1:$pg_port, MariaDB on 127.0.0.1:$mariadb_port;" \
        ". $DIR/env to use them" >&2
}

cmd_env() {
    [ -f "$DIR/env" ] || die "no servers in $DIR; run '$0 start' first"
    cat "$DIR/env"
}

cmd_stop() {
    stop_servers
    remove_folder
}

case "${1:-}" in
start) cmd_start ;;
env) cmd_env ;;
stop) cmd_stop ;;
*)
    echo "usage: $0 start|stop|env" >&2
    exit 2
    ;;
esac
