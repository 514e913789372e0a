#!/usr/bin/env bash
# render-windows.sh [BUILD_DIR]: renders every window and page of the windowed program
# offscreen into docs/windows/*.png (shown in the README). BUILD_DIR defaults to build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
dir=${1:-build}
if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S . -B "$dir" -G Ninja >/dev/null
fi
cmake --build "$dir" --target tallowmere-render-windows >/dev/null

mkdir -p docs/windows
# The views' browser engine cannot use its sandbox as root (containers, CI).
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
QT_QPA_PLATFORM=offscreen "$dir/tests/gui/tallowmere-render-windows" docs/windows 2>/dev/null
