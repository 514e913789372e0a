#!/usr/bin/env bash
# render-windows.sh [BUILD_DIR]: renders every window, page and dialog of the windowed program
# offscreen into PNG files, at 100 % (docs/windows/*.png, shown in the README) and at 150 %
# (docs/windows/150/*.png), and refreshes the user guide's pictures (resources/pages/shots)
# from the 100 % ones. BUILD_DIR defaults to build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
dir=${1:-build}
if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S . -B "$dir" -G Ninja >/dev/null
fi
cmake --build "$dir" --target tallowmere-render-windows >/dev/null

# The views' browser engine cannot use its sandbox as root (containers, CI).
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# The offscreen screen is a 1920 x 1080 desktop at the scale asked for (its default, 800 x 600,
# would make a message box at 150 % as narrow as on a netbook).
screens=$(mktemp -d)
trap 'rm -rf "$screens"' EXIT
render() { # render OUTDIR SCALE WIDTH HEIGHT (the screen in device pixels)
    mkdir -p "$1"
    printf '{"screens": [{"name": "OffscreenScreen", "x": 0, "y": 0, "width": %d, "height": %d,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}\n' "$3" "$4" >"$screens/$2.json"
    QT_QPA_PLATFORM="offscreen:configfile=$screens/$2.json" QT_SCALE_FACTOR=$2 \
        "$dir/tests/gui/tallowmere-render-windows" "$1" 2>/dev/null
}
render docs/windows 1 1920 1080
render docs/windows/150 1.5 2880 1620

# The pictures the user guide shows, as the program draws them.
for picture in resources/pages/shots/*.png; do
    cp "docs/windows/$(basename "$picture")" "$picture"
done
