#!/bin/sh
# Installs what is missing, builds Vesmar with its tests, starts the
# PostgreSQL and MariaDB test servers on loopback and runs every test: the
# plain build, the Debian package made from that build and checked (lintian,
# systemd-analyze, where they are installed), the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every
# fuzz target.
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
status=0
echo "== tests"
(cd "$top/build" && ctest --output-on-failure -j"$(nproc)") || status=1
echo "== the Debian package, checked by lintian and its units by systemd-analyze"
"$top/scripts/package.sh" "$top/build" || status=1
echo "== tests under the sanitizers"
VESMAR_SANITIZE_JOBS=$(nproc) "$top/scripts/sanitize.sh" || status=1
echo "== fuzz targets, a few seconds each"
"$top/scripts/fuzz.sh" short || status=1
exit $status
