#!/usr/bin/env bash
# windows-check.sh BUILD_DIR: compiles every source of the engine and of tallowmere-cli for
# Windows with Debian's mingw-w64 cross compiler (x86_64, POSIX thread model), syntax and
# semantics only, nothing linked. Fails on any error or warning.
#
# BUILD_DIR is a configured build folder of this machine: it lists the sources as a Windows build
# takes them (the Windows implementations of src/platform in place of the POSIX ones) and holds
# the generated headers. The third-party headers come from the Linux -dev packages through an
# include folder of their own (BUILD_DIR/windows-check/include), never the whole /usr/include.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath "$1")
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null; then
    echo "$compiler is missing (Debian package g++-mingw-w64-x86-64-posix)" >&2
    exit 1
fi
sources="$dir/windows-check/sources.txt"
[[ -f "$sources" ]] || { echo "$sources is missing: configure $dir first" >&2; exit 1; }

# The headers of curl, Boost, OpenSSL, pugixml, SQLite, libxlsxwriter and zlib, each linked in by name.
include="$dir/windows-check/include"
rm -rf "$include"
mkdir -p "$include/openssl"
multiarch=$(gcc -print-multiarch)
ln -s "/usr/include/$multiarch/curl" "$include/curl"
ln -s /usr/include/boost "$include/boost"
ln -s /usr/include/xlsxwriter "$include/xlsxwriter"
for header in pugixml.hpp pugiconfig.hpp sqlite3.h sqlite3ext.h xlsxwriter.h zlib.h zconf.h; do
    ln -s "/usr/include/$header" "$include/$header"
done
for header in /usr/include/openssl/*.h "/usr/include/$multiarch"/openssl/*.h; do
    ln -sf "$header" "$include/openssl/"
done

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
# One compiler per source, as many at once as there are processors. Each writes its messages to a
# file of its own; an empty file is a clean source.
export compiler include dir log
check() {
    local out
    out="$log/$(echo "$1" | tr '/' '_').txt"
    "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
        -I"$PWD/src" -I"$dir/generated" -isystem "$include" "$1" >"$out" 2>&1 || true
}
export -f check
xargs -a "$sources" -P "$(nproc)" -I{} bash -c 'check "$@"' _ {}

count=$(wc -l <"$sources")
failed=0
for file in "$log"/*.txt; do
    if [[ -s "$file" ]]; then
        cat "$file"
        failed=$((failed + 1))
    fi
done
if ((failed > 0)); then
    echo "Windows compile check: $failed of $count sources failed" >&2
    exit 1
fi
echo "Windows compile check: $count sources of the engine and tallowmere-cli compile for Windows"
