#!/usr/bin/env bash
# lint-package.sh DEB: checks a built package with lintian, its desktop entry with
# desktop-file-validate and its AppStream metainfo with appstreamcli. Any error fails; the
# warnings that remain are printed (the README says why each stays).
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

failed=0
echo "-- lintian"
# Every tag, however often, notes included; errors give a non-zero status.
report=$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1) || failed=1
grep -v '^running with root privileges' <<<"$report" || true

echo "-- desktop-file-validate"
for entry in "$root"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || failed=1
done

echo "-- appstreamcli validate"
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
    # No network: the screenshots' addresses are not fetched. Warnings and notes are printed,
    # errors fail.
    report=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1 || true)
    echo "$report"
    if grep -q '^E:' <<<"$report"; then
        failed=1
    fi
done

if ((failed)); then
    echo "The package has lint errors." >&2
    exit 1
fi
echo "The package passes lintian, desktop-file-validate and appstreamcli validate."
