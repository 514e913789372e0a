#!/usr/bin/env bash
# build.sh DIR [cmake options...] [-- TARGET...]: configures the project in DIR with Ninja and
# builds it, or only the given targets.
# Every call configures again with its own options (cheap when nothing changed), so options
# given later take effect. A folder configured with another C++ compiler than this call wants
# (CXX, or -DCMAKE_CXX_COMPILER=..., or CMake's default c++) is wiped and configured anew.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
# The cmake options, then the targets after "--".
options=()
targets=()
while (($#)); do
    if [[ $1 == -- ]]; then
        shift
        targets=("$@")
        break
    fi
    options+=("$1")
    shift
done
set -- "${options[@]}"

# The compiler this call wants, as a full path.
wanted=${CXX:-c++}
for option in "$@"; do
    case $option in
    -DCMAKE_CXX_COMPILER=* | -DCMAKE_CXX_COMPILER:*=*) wanted=${option#*=} ;;
    esac
done
wanted_path=$(command -v "$wanted" || true)

cache="$dir/CMakeCache.txt"
if [[ -f "$cache" && -n "$wanted_path" ]]; then
    configured=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
    if [[ -n "$configured" &&
        "$(realpath -- "$configured" 2>/dev/null)" != "$(realpath -- "$wanted_path")" ]]; then
        # Only a build folder of its own: never the sources or a folder that holds them.
        case "$PWD/" in
        "$(realpath -- "$dir")"/*)
            echo "$dir holds the sources; it is not wiped" >&2
            exit 1
            ;;
        esac
        echo "$dir was configured with $configured; configuring anew with $wanted_path"
        rm -rf -- "$dir"
    fi
fi

# A compiler cache, where one is installed, makes rebuilding a fresh folder cheap, also in
# another clone: paths are taken relative to the sources, and the build folder is not hashed.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
target_arguments=()
((${#targets[@]})) && target_arguments=(--target "${targets[@]}")
cmake --build "$dir" "${target_arguments[@]}" -- -j"$(nproc)"
