#!/usr/bin/env bash
# square-vs-convert.sh [COUNT] [SIDE]: COUNT (default 1000) of the simulator's main pictures of
# mixed kinds and sizes squared to SIDE (default 800) by the program's picture step, and the
# same resize and white padding by ImageMagick's convert; prints the time per picture and the
# peak resident memory of each.
# convert handles one picture per process, so its peak is that of the largest single picture.
# The program's step is measured the same way (one process per picture) for the comparison,
# and also as it runs in the program: every picture one after the other in one process, whose
# peak is that of the whole run.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-1000}
side=${2:-800}

scripts/install-deps.sh
convert=/usr/bin/convert-im6.q16
[[ -x $convert ]] || convert=$(command -v convert)
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTALLOWMERE_BUILD_TESTS=OFF \
    -DTALLOWMERE_BUILD_BENCHMARKS=ON -DTALLOWMERE_BUILD_GUI=OFF -- square_pictures_bench \
    sample_pictures_write >/dev/null
bench=build-bench/bench/imaging/square_pictures_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/imaging/sample_pictures_write "$work/in" "$count"
echo "$(du -sh "$work/in" | cut -f1) of pictures in $work/in"

# per_process LABEL COMMAND...: runs COMMAND once per picture ({in} and {out} stand for the
# picture and the output file), and prints the wall time per picture and the largest peak.
per_process() {
    local label=$1 times=$work/$1.times
    shift
    mkdir -p "$work/$label"
    local start end file name args
    start=$(date +%s.%N)
    for file in "$work/in"/*; do
        name=$(basename "$file")
        args=("${@//\{in\}/$file}")
        args=("${args[@]//\{out\}/$work/$label/${name%.*}.jpg}")
        args=("${args[@]//\{dir\}/$work/$label}")
        /usr/bin/time -a -o "$times" -f "%M %U %S" "${args[@]}"
    done
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v n="$count" '
        { if ($1 > peak) peak = $1; cpu += $2 + $3 }
        END { printf "ms per picture: %.2f wall, %.2f processor (process start included)\n" \
                     "peak resident MB of the largest picture'"'"'s process: %.1f\n",
              1000 * (e - s) / n, 1000 * cpu / n, peak / 1024 }' "$times"
}

echo "== the program's picture step, all $count pictures one after the other in one process"
echo "   (as a package worker runs it; the peak is the whole run's)"
"$bench" square "$work/in" "$side" "$work/ours"

echo "== the program's picture step, one process per picture (like convert below)"
per_process ours-each "$bench" one "{in}" "$side" "{dir}"

echo "== ImageMagick ($convert), one process per picture"
per_process im "$convert" "{in}[0]" -colorspace sRGB -resize "${side}x${side}" -background white \
    -alpha remove -alpha off -gravity center -extent "${side}x${side}" -strip -quality 90 "{out}"

echo "== what each process holds before any picture (its libraries)"
echo "the program's picture step: $("$bench" start)"
/usr/bin/time -o "$work/floor" -f "%M" "$convert" -size 1x1 xc:white "$work/floor.jpg"
echo "convert of a 1 × 1 picture: peak resident MB: $(awk '{ printf "%.1f", $1 / 1024 }' "$work/floor")"
