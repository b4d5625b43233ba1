#!/bin/sh
# Installs the Debian 12 packages Vesmar needs to build, test and run, but only
# those that are missing, so a prepared machine is left alone and quick.
set -eu

PACKAGES="
build-essential cmake pkg-config
unixodbc unixodbc-dev libsqliteodbc sqlite3
odbc-postgresql postgresql-15 postgresql-client-15
odbc-mariadb mariadb-server mariadb-client
libsodium-dev
qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
xvfb xauth dbus at-spi2-core python3-pyatspi xdotool imagemagick fonts-dejavu-core
nlohmann-json3-dev libpq-dev pgloader
googletest libgtest-dev
clang libclang-rt-14-dev
dpkg-dev lintian desktop-file-utils shared-mime-info systemd
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "install-deps: every package is present"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages:$missing (run as root to install them)" >&2
    exit 1
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# Servers are started by the tests in throwaway folders, never as system
# services: keep the packages' own post-install start from running them.
policy=/usr/sbin/policy-rc.d
created_policy=no
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy"
    chmod +x "$policy"
    created_policy=yes
fi
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing || status=$?
[ "$created_policy" = yes ] && rm -f "$policy"
exit "${status:-0}"
