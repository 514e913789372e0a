#!/usr/bin/env bash
# square-vs-convert.sh [COUNT] [SIDE]: COUNT (default 1000) of the simulator's main pictures of
# mixed kinds and sizes squared to SIDE (default 800) by the program's picture step, and the
# same resize and white padding by ImageMagick's convert, one picture after the other; prints
# the time per picture and the peak resident memory of each.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-1000}
side=${2:-800}

scripts/install-deps.sh
convert=/usr/bin/convert-im6.q16
[[ -x $convert ]] || convert=$(command -v convert)
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTALLOWMERE_BUILD_TESTS=OFF \
    -DTALLOWMERE_BUILD_BENCHMARKS=ON -DTALLOWMERE_BUILD_GUI=OFF -- square_pictures_bench >/dev/null
bench=build-bench/bench/imaging/square_pictures_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" write "$work/in" "$count"
echo "$(du -sh "$work/in" | cut -f1) of pictures in $work/in"

echo "== the program's main-picture step"
"$bench" square "$work/in" "$side" "$work/ours"

echo "== ImageMagick ($convert), a process per picture"
mkdir -p "$work/im"
start=$(date +%s.%N)
for file in "$work/in"/*; do
    name=$(basename "$file")
    /usr/bin/time -a -o "$work/convert.times" -f "%M %U %S" "$convert" "$file[0]" \
        -colorspace sRGB -resize "${side}x${side}" -background white -alpha remove -alpha off \
        -gravity center -extent "${side}x${side}" -strip -quality 90 "$work/im/${name%.*}.jpg"
done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$count" '
    { if ($1 > peak) peak = $1; cpu += $2 + $3 }
    END { printf "ms per picture: %.2f wall, %.2f processor\npeak resident MB: %.1f\n",
          1000 * (e - s) / n, 1000 * cpu / n, peak / 1024 }' "$work/convert.times"
