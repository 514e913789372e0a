#!/usr/bin/env bash
# package.sh [BUILD_DIR]: builds the Debian package tallowmere_<version>_<arch>.deb with CPack
# from the plain build folder (default: build; configured and built first when it is not) and
# prints the package's path. Its library dependencies are computed from the programs
# (dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}

scripts/install-deps.sh >&2
if [[ -f "$dir/build.ninja" ]]; then
    cmake -S . -B "$dir" >/dev/null # CPack reads what the last configuration wrote
else
    scripts/build.sh "$dir" >/dev/null
fi
rm -f "$dir"/package/tallowmere_*.deb
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# CPack builds what is not built yet, installs into a scratch root, strips and packs it.
if ! (cd "$dir" && cpack -G DEB) >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
ls "$(realpath "$dir")"/package/tallowmere_*.deb
