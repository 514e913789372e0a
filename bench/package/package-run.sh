#!/usr/bin/env bash
# package-run.sh [PRODUCTS] [LATENCY_MS]: times a package run of PRODUCTS products (default
# 1000) against the simulator with LATENCY_MS (default 20) on every gateway answer and picture,
# and prints the wall time beside the latency-bound ideal for five workers (every request the
# simulator answered, times the latency, shared by five workers) and the peak resident memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
products=${1:-1000}
latency=${2:-20}

scripts/install-deps.sh
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTALLOWMERE_BUILD_TESTS=OFF >/dev/null

work=$(mktemp -d)
mkdir -p "$work/package"
trap 'kill $simulator_pid 2>/dev/null || true; rm -rf "$work"' EXIT
build-bench/src/simulator/tallowmere-simulator --latency-ms "$latency" \
    >"$work/address" 2>"$work/simulator.err" &
simulator_pid=$!
for _ in $(seq 1 100); do [[ -s "$work/address" ]] && break; sleep 0.05; done
address=$(head -n 1 "$work/address")

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
{
    printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=2\r\n' "$(gbk 真)" "$(gbk 假)"
    printf '[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\n' "$address" "${address#http://}"
} >"$work/options.ini"
for i in $(seq 1 "$products"); do
    id=$((620000000000 + i))
    printf 'product %s||%s||1.00||http://detail.1688.com/offer/%s.html\r\n' "$id" "$id" "$id"
done >"$work/list.txt"

start=$(date +%s.%N)
/usr/bin/time -f '%M' -o "$work/rss" build-bench/src/cli/tallowmere-cli package \
    --list "$work/list.txt" --out "$work/package/goods.csv" --options "$work/options.ini" \
    >"$work/log" 2>&1 || { tail "$work/log"; exit 1; }
end=$(date +%s.%N)
kill -INT $simulator_pid
wait $simulator_pid || true

gateway=$(sed -n 's/^gateway requests: //p' "$work/simulator.err")
pictures=$(sed -n 's/^picture requests: //p' "$work/simulator.err")
awk -v start="$start" -v end="$end" -v g="$gateway" -v p="$pictures" -v l="$latency" \
    -v n="$products" -v rss="$(cat "$work/rss")" 'BEGIN {
    wall = end - start; ideal = (g + p) * l / 1000 / 5;
    printf "products:            %d\n", n;
    printf "requests:            %d gateway, %d pictures, %d ms latency each\n", g, p, l;
    printf "wall time:           %.2f s\n", wall;
    printf "latency-bound ideal: %.2f s (five workers)\n", ideal;
    printf "ratio:               %.3f\n", wall / ideal;
    printf "peak resident:       %.1f MB\n", rss / 1024;
}'
