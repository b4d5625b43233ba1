#!/bin/sh
# Builds the Debian package from a build folder (default: build, configured
# and built already) and checks it with the tools that are present:
#   lintian                no error and no warning
#   systemd-analyze        the units verify, as installed by the package
#   desktop-file-validate  the desktop entry
#   update-mime-database   the MIME type of pipeline files
# Usage: scripts/package.sh [build-folder]
# Prints the package's path on its last line.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-"$top/build"}" && pwd)

# The program is built with the rest; cpack itself only installs and packs.
cmake --build "$dir" -j"$(nproc)" --target vesmar vesmar_packaged_docs >/dev/null
rm -f "$dir"/vesmar_*.deb
(cd "$dir" && cpack -G DEB >"$dir/cpack.log" 2>&1) || { cat "$dir/cpack.log" >&2; exit 1; }
set -- "$dir"/vesmar_*.deb
[ -f "$1" ] || { echo "package: cpack made no package" >&2; exit 1; }
deb=$1

status=0
fail() {
    echo "package: $*" >&2
    status=1
}

if command -v lintian >/dev/null; then
    # Errors and warnings only: info and pedantic tags are not shown.
    # As root it says that it would rather not be; that is no finding.
    lintian_status=0
    report=$(lintian --fail-on error,warning --display-level '>=warning' "$deb" 2>&1) ||
        lintian_status=$?
    report=$(printf '%s\n' "$report" | grep -v '^running with root privileges' || true)
    if [ "$lintian_status" -ne 0 ] || [ -n "$report" ]; then
        fail "lintian reports:
$report"
    fi
else
    echo "package: no lintian here, the package is not checked" >&2
fi

unpacked=$(mktemp -d /tmp/vesmar-package.XXXXXX)
trap 'rm -rf "$unpacked"' EXIT INT TERM
dpkg-deb -x "$deb" "$unpacked"

if command -v systemd-analyze >/dev/null; then
    # A root of the package's files beside the system's own units (the
    # targets the units are ordered after); the program's path is checked in
    # that root, so it is the package's program that the units must name.
    units=usr/lib/systemd/system
    if [ -f "$unpacked/$units/vesmar@.service" ] && [ -f "$unpacked/$units/vesmar@.timer" ]; then
        root="$unpacked/root"
        mkdir -p "$root/usr/lib/systemd"
        ln -s usr/lib "$root/lib"
        cp -a /usr/lib/systemd/system "$root/usr/lib/systemd/"
        cp -a "$unpacked/usr/bin" "$root/usr/"
        cp "$unpacked/$units"/vesmar@.* "$root/$units/"
        # Warnings (an unknown setting, a value that cannot be parsed) leave
        # the exit status 0: any output counts as a failure.
        verify_status=0
        report=$(systemd-analyze verify --man=no --root="$root" \
            vesmar@check.service vesmar@check.timer 2>&1) || verify_status=$?
        if [ "$verify_status" -ne 0 ] || [ -n "$report" ]; then
            fail "systemd-analyze verify:
$report"
        fi
    else
        fail "the package holds no vesmar@.service and vesmar@.timer in /$units"
    fi
fi

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$unpacked/usr/share/applications/vesmar.desktop" ||
        fail "desktop-file-validate rejects the desktop entry"
fi

if command -v update-mime-database >/dev/null; then
    # The MIME type as the desktop would see it: a database made from the
    # package's file alone must map a pipeline file's name to the type.
    mime="$unpacked/mime"
    mkdir -p "$mime/packages"
    cp "$unpacked/usr/share/mime/packages/vesmar-pipeline.xml" "$mime/packages/"
    update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database rejects the MIME type"
    grep -q '^application/x-vesmar-pipeline:\*\.ppl$' "$mime/globs" ||
        fail "the MIME database does not map *.ppl to application/x-vesmar-pipeline"
fi

[ "$status" -eq 0 ] || exit "$status"
echo "$deb"
