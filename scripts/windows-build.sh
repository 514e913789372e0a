#!/usr/bin/env bash
# windows-build.sh DIR [-- TARGET...]: cross-builds tallowmere-cli.exe and the engine's test
# programs for 64-bit Windows into DIR with Debian's mingw-w64 (POSIX thread model), every
# executable linked statically. libvips is not built for Windows yet: the Windows build leaves the
# picture work out (TALLOWMERE_WITH_VIPS=OFF), so every picture stays as it came.
#
# The libraries come from Debian: zlib from its mingw-w64 package, the others from Debian's own
# source packages of the libraries the Linux build uses (fetched with apt-get source), each built
# once into a folder of its own under the cache, named by library and version:
#   ${TALLOWMERE_WINDOWS_CACHE:-~/.cache/tallowmere-windows}/<library>-<version>
# A later run finds the folder complete and skips it. One function per library below: adding a
# library is one more function and one more line in the list at the end of this script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=$(realpath -m "$1")
shift
targets=()
if [[ ${1:-} == -- ]]; then
    shift
    targets=("$@")
fi
cache=${TALLOWMERE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tallowmere-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix
for tool in "$CXX" dpkg-source; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: run scripts/install-deps.sh" >&2
        exit 1
    }
done
mkdir -p "$cache/src"

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    else
        sudo "$@"
    fi
}

# The archive's source packages: a deb-src entry beside each deb entry of the Debian archives this
# machine installs from, added once.
enable_sources() {
    apt-cache showsrc zlib >/dev/null 2>&1 && [[ -n $(apt-cache showsrc zlib 2>/dev/null) ]] &&
        return
    local list=/etc/apt/sources.list.d/tallowmere-src.sources
    echo "Adding the Debian source packages to $list"
    local entries
    entries=$(grep -h -l '^Types:.*deb' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        xargs -r cat | awk -v RS= -v ORS='\n\n' '/debian/ && /^Types:.*deb/')
    if [[ -n $entries ]]; then
        sed 's/^Types:.*/Types: deb-src/' <<<"$entries" | as_root tee "$list" >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | grep debian |
            sed 's/^deb /deb-src /' | as_root tee "${list%.sources}.list" >/dev/null
    fi
    as_root apt-get update -qq
}

# The newest version of source package $1 in the archive.
source_version() {
    apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# Unpacks source package $1 at version $2 (Debian's patches applied) into a fresh folder; prints
# its path.
unpack_source() {
    local package=$1 version=$2 dsc
    dsc="$cache/src/${package}_${version#*:}.dsc"
    if [[ ! -f $dsc ]]; then
        (cd "$cache/src" && apt-get source --download-only -qq "$package=$version" >&2)
    fi
    local work="$cache/build/$package"
    rm -rf "$work"
    mkdir -p "$cache/build"
    dpkg-source --no-check -x "$dsc" "$work" >/dev/null
    echo "$work"
}

# Configures, builds and installs the CMake project in $1 into prefix $2 with extra options.
cmake_install() {
    local source=$1 prefix=$2
    shift 2
    cmake -S "$source" -B "$source/windows-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        "$@" >/dev/null
    cmake --build "$source/windows-build" -- -j"$jobs" >/dev/null
    cmake --install "$source/windows-build" >/dev/null
}

# Every library's prefix, for the engine's configuration; each builder appends its own.
prefixes=(/usr/$host)
# A list of what was built from which source, for the report at the end.
built=()

# Runs builder $2 for library $1 at version $3 unless its prefix is complete already.
library() {
    local name=$1 builder=$2 version=$3
    local prefix="$cache/$name-$version"
    prefixes+=("$prefix")
    built+=("$name $version")
    [[ -f $prefix/.complete ]] && return
    echo "Building $name $version for Windows into $prefix"
    rm -rf "$prefix"
    mkdir -p "$prefix"
    "$builder" "$prefix" "$version"
    touch "$prefix/.complete"
}

build_pugixml() {
    local work
    work=$(unpack_source pugixml "$2")
    cmake_install "$work" "$1" -DPUGIXML_BUILD_TESTS=OFF
}

build_xlsxwriter() {
    local work
    work=$(unpack_source libxlsxwriter "$2")
    cmake_install "$work" "$1" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
        -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include
}

# libcurl over Schannel (the system's TLS), with the protocols the engine uses and nothing else.
build_curl() {
    local work option options=()
    work=$(unpack_source curl "$2")
    for option in DICT FTP GOPHER IMAP LDAP LDAPS MQTT POP3 RTSP SMB SMTP TELNET TFTP; do
        options+=("-DCURL_DISABLE_$option=ON")
    done
    cmake_install "$work" "$1" "${options[@]}" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
        -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBSSH=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
        -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNIX_SOCKETS=OFF -DENABLE_MANUAL=OFF \
        -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none \
        -DCURL_ZLIB=ON -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include
}

# Boost's headers are Debian's own (the same release as the -dev package); Boost.Regex's compiled
# part comes from the boost source package, built as one static library.
build_boost_regex() {
    local version=$2 tarball work=$cache/build/boost-regex
    tarball="$cache/src/${BOOST_SOURCE}_${version%-*}.orig.tar.xz"
    if [[ ! -f $tarball ]]; then
        (cd "$cache/src" && apt-get source --download-only -qq "$BOOST_SOURCE=$version" >&2)
    fi
    rm -rf "$work"
    mkdir -p "$work" "$1/include" "$1/lib"
    tar -xJf "$tarball" -C "$work" --strip-components=1 --wildcards '*/libs/regex/src/*'
    ln -s /usr/include/boost "$1/include/boost"
    local source objects=()
    for source in "$work"/libs/regex/src/*.cpp; do
        "$CXX" -std=c++20 -O2 -DBOOST_ALL_NO_LIB -DBOOST_REGEX_NO_LIB -I"$1/include" \
            -w -c "$source" -o "$source.o" &
        objects+=("$source.o")
        (($(jobs -r | wc -l) >= jobs)) && wait -n
    done
    wait
    $host-ar rcs "$1/lib/libboost_regex.a" "${objects[@]}"
}

# SQLite: the one-file form (sqlite3.c) made from Debian's source with the machine's own compiler
# and tclsh, then compiled for Windows as a static library.
build_sqlite() {
    local work
    work=$(unpack_source sqlite3 "$2")
    (cd "$work" && CC=gcc ./configure --disable-tcl >/dev/null &&
        make CC=gcc -j"$jobs" sqlite3.c >/dev/null)
    mkdir -p "$1/include" "$1/lib"
    "$CC" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$work/sqlite3.c" \
        -o "$work/sqlite3.o"
    $host-ar rcs "$1/lib/libsqlite3.a" "$work/sqlite3.o"
    cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$1/include/"
}

# nlohmann-json: headers only, Debian's own (nlohmann-json3-dev).
build_nlohmann_json() {
    mkdir -p "$1/include"
    ln -s /usr/include/nlohmann "$1/include/nlohmann"
}

# cpp-httplib as one header (the tests' loopback servers).
build_httplib() {
    local work
    work=$(unpack_source cpp-httplib "$2")
    mkdir -p "$1/include"
    cp "$work/httplib.h" "$1/include/"
}

# GoogleTest from Debian's googletest package (its sources under /usr/src/googletest).
build_googletest() {
    local work=$cache/build/googletest
    rm -rf "$work"
    cp -r /usr/src/googletest "$work"
    cmake_install "$work" "$1" -Dgtest_disable_pthreads=OFF -DINSTALL_GTEST=ON
}

enable_sources
# The boost source package whose headers are installed (boost1.74 on Debian 12).
boost_headers=$(dpkg -S /usr/include/boost/version.hpp | cut -d: -f1)
BOOST_SOURCE=$(dpkg-query -W -f='${source:Package}' "$boost_headers")
library pugixml build_pugixml "$(source_version pugixml)"
library libxlsxwriter build_xlsxwriter "$(source_version libxlsxwriter)"
library curl build_curl "$(source_version curl)"
library boost-regex build_boost_regex "$(source_version "$BOOST_SOURCE")"
library sqlite3 build_sqlite "$(source_version sqlite3)"
library nlohmann-json build_nlohmann_json "$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
library cpp-httplib build_httplib "$(source_version cpp-httplib)"
library googletest build_googletest "$(dpkg-query -W -f='${Version}' googletest)"
rm -rf "$cache/build"

echo "Built for Windows from Debian's sources (cached in $cache):"
printf '  %s\n' "${built[@]}"
echo "  zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (libz-mingw-w64-dev)"

# The engine, tallowmere-cli and the test programs, cached by ccache like the Linux build; -O2 as
# on Linux (GCC 12's -O3 warns falsely of overlapping copies inside std::string).
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
roots=$(IFS=';' && echo "${prefixes[*]}")
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTALLOWMERE_WINDOWS_ROOTS="$roots" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DTALLOWMERE_BUILD_GUI=OFF -DTALLOWMERE_BUILD_BENCHMARKS=OFF -DTALLOWMERE_WITH_VIPS=OFF \
    >/dev/null
target_arguments=()
((${#targets[@]})) && target_arguments=(--target "${targets[@]}")
cmake --build "$dir" "${target_arguments[@]}" -- -j"$jobs"
