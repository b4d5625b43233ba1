#!/bin/sh
# Installs what is missing, builds Vesmar with its tests, starts the
# PostgreSQL and MariaDB test servers on loopback and runs every test.
# The servers live in a throwaway folder and are stopped at the end.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build" -DVESMAR_TESTS=ON

export VESMAR_SERVER_DIR="${VESMAR_SERVER_DIR:-$(mktemp -d /tmp/vesmar-servers.XXXXXX)}"
trap '"$top/scripts/test-servers.sh" stop >/dev/null 2>&1 || true' EXIT INT TERM
"$top/scripts/test-servers.sh" start
eval "$("$top/scripts/test-servers.sh" env)"

export QT_QPA_PLATFORM=offscreen
cd "$top/build"
ctest --output-on-failure -j"$(nproc)"
