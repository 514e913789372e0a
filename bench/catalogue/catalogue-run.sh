#!/usr/bin/env bash
# catalogue-run.sh [PRODUCTS] [LATENCY_MS] [ROUNDS]: times a package run of PRODUCTS products
# (default 1000) against the simulator with LATENCY_MS (default 20) on every answer, with the
# catalogue off and on, ROUNDS times each (default 2, alternating), and prints the times side
# by side, their ratio and the catalogue's size per 1,000 fetches.
# BUILD names the build folder (default build-bench, built here in Release).
set -euo pipefail
cd "$(dirname "$0")/../.."
products=${1:-1000}
latency=${2:-20}
rounds=${3:-2}
build=${BUILD:-build-bench}

if [[ -z ${BUILD:-} ]]; then
    scripts/install-deps.sh
    scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DTALLOWMERE_BUILD_TESTS=OFF \
        -- tallowmere-cli tallowmere-simulator >/dev/null
fi

work=$(mktemp -d)
trap 'kill $simulator_pid 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/src/simulator/tallowmere-simulator" --latency-ms "$latency" \
    >"$work/address" 2>"$work/simulator.err" &
simulator_pid=$!
for _ in $(seq 1 100); do [[ -s "$work/address" ]] && break; sleep 0.05; done
address=$(head -n 1 "$work/address")

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
options() { # options(record)
    printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=2\r\n' "$(gbk 真)" "$(gbk 假)"
    printf '[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\n' "$address" "${address#http://}"
    printf '[CATALOGUE]\r\npath=%s\r\nrecord=%s\r\n' "$work/catalogue.sqlite" "$1"
}
options 0 >"$work/off.ini"
options 1 >"$work/on.ini"
for i in $(seq 1 "$products"); do
    id=$((620000000000 + i))
    printf 'product %s||%s||1.00||http://detail.1688.com/offer/%s.html\r\n' "$id" "$id" "$id"
done >"$work/list.txt"

run() { # run(off|on) -> seconds
    rm -rf "$work/package"
    mkdir -p "$work/package"
    local start end
    start=$(date +%s.%N)
    "$build/src/cli/tallowmere-cli" package --list "$work/list.txt" \
        --out "$work/package/goods.csv" --options "$work/$1.ini" >"$work/log" 2>&1 ||
        { tail "$work/log" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}

off=()
on=()
for _ in $(seq 1 "$rounds"); do
    off+=("$(run off)")
    on+=("$(run on)")
done
size=0
for file in "$work/catalogue.sqlite" "$work/catalogue.sqlite-wal"; do
    [[ -f $file ]] && size=$((size + $(stat -c %s "$file")))
done
fetches=$((products * rounds))
printf 'products per run:      %d (%d ms latency on every answer and picture)\n' "$products" "$latency"
printf 'catalogue off:         %s s\n' "${off[*]}"
printf 'catalogue on:          %s s\n' "${on[*]}"
printf '%s\n' "${off[@]}" >"$work/off"
printf '%s\n' "${on[@]}" >"$work/on"
awk 'NR == FNR { off += $1; n++; next } { on += $1 } END {
    printf "ratio on / off:        %.3f (means %.2f s / %.2f s)\n", on / off, on / n, off / n }' \
    "$work/off" "$work/on"
awk -v size="$size" -v f="$fetches" 'BEGIN {
    printf "catalogue size:        %.0f KB after %d fetches, %.0f KB per 1,000 fetches\n",
        size / 1024, f, size / 1024 / (f / 1000) }'
