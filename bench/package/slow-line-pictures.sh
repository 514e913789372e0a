#!/usr/bin/env bash
# slow-line-pictures.sh [BUILD_DIR] [PRODUCTS] [RATE_KBIT] [RTT_MS] [PICTURE_BYTES]: a package
# run of PRODUCTS products (default 3, description pictures on) against the simulator behind a
# line of RATE_KBIT kilobits per second (default 1000) and RTT_MS round trip (default 40), with
# every picture PICTURE_BYTES long (default 300000), once with a product's pictures one after
# the other (pictures_at_once=1, K = 1) and once four at a time (K = 4). It prints, for each,
# the wall time, the rows, the products that failed for a main picture that did not come (a
# product stops at its first) and the description pictures that had to be fetched again: K = 4
# must lose no picture that K = 1 fetched. It also prints the failures the run's closing line
# counts, the picture files of the package that are empty and the picture requests that reached
# the simulator (a download that ran out of time before it was sent never reaches it). Uses
# the programs of BUILD_DIR (default build): tallowmere-cli and tallowmere-simulator;
# CLI_PROGRAM or SIMULATOR_PROGRAM, when set, name another program to use instead (to measure
# another build's CLI against the same simulator).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
products=${2:-3}
rate=${3:-1000}
rtt=${4:-40}
picture_bytes=${5:-300000}
simulator_program=${SIMULATOR_PROGRAM:-$build/src/simulator/tallowmere-simulator}
cli_program=${CLI_PROGRAM:-$build/src/cli/tallowmere-cli}
for program in "$simulator_program" "$cli_program"; do
    [[ -x $program ]] || { echo "needs $program (build it first)" >&2; exit 1; }
done

work=$(mktemp -d)
simulator_pid=
stop_simulator() {
    if [[ -n $simulator_pid ]]; then
        kill -INT "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=
    fi
}
trap 'stop_simulator; rm -rf "$work"' EXIT

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
for i in $(seq 1 "$products"); do
    id=$((620000000000 + i))
    printf 'product %s||%s||1.00||http://detail.1688.com/offer/%s.html\r\n' "$id" "$id" "$id"
done >"$work/list.txt"

# run_package NAME AT_ONCE
run_package() {
    "$simulator_program" --rtt-ms "$rtt" --rate-kbit "$rate" --picture-bytes "$picture_bytes" \
        >"$work/$1.address" 2>"$work/$1.simulator" &
    simulator_pid=$!
    for _ in $(seq 1 100); do
        [[ -s "$work/$1.address" ]] && break
        sleep 0.05
    done
    local address
    address=$(sed -n 1p "$work/$1.address")
    [[ -n $address ]] || { echo "the simulator did not start" >&2; cat "$work/$1.simulator" >&2; exit 1; }
    mkdir -p "$work/$1/package"
    {
        printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=2\r\n' \
            "$(gbk 真)" "$(gbk 假)"
        printf '[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\n' \
            "$address" "${address#http://}"
        printf '[NETWORK]\r\nkeep_alive=%s\r\npictures_at_once=%s\r\n' "$(gbk 真)" "$2"
    } >"$work/$1/options.ini"
    local start end
    start=$(date +%s.%N)
    "$cli_program" package --list "$work/list.txt" --out "$work/$1/package/goods.csv" \
        --options "$work/$1/options.ini" >"$work/$1.log" 2>&1 || true
    end=$(date +%s.%N)
    stop_simulator
    local wall rows failed main description pictures empty requests
    wall=$(awk -v start="$start" -v end="$end" 'BEGIN { printf "%.1f", end - start }')
    rows=$(sed -n 's/.*成功下载： \([0-9]*\).*/\1/p' "$work/$1.log" | tail -n 1)
    failed=$(sed -n 's/.*下载失败： \([0-9]*\).*/\1/p' "$work/$1.log" | tail -n 1)
    main=$(grep -c '失败：主图下载失败' "$work/$1.log" || true)
    description=$(grep -c '描述图片 字节集为0 正在重新下载' "$work/$1.log" || true)
    pictures=$(find "$work/$1/package" -type f ! -name '*.csv' | wc -l)
    empty=$(find "$work/$1/package" -type f ! -name '*.csv' -size 0 | wc -l)
    requests=$(sed -n 's/^picture requests: \([0-9]*\)$/\1/p' "$work/$1.simulator")
    printf 'K = %s: %6s s  rows %s/%s  failed %s  products failed for a main picture %s  description pictures retried %s  picture files %s, empty %s  picture requests %s\n' \
        "$2" "$wall" "${rows:-0}" "$products" "${failed:-?}" "$main" "$description" "$pictures" "$empty" "${requests:-?}"
}

echo "$products products, ${rate} kbit/s, ${rtt} ms round trip, pictures of $picture_bytes bytes"
run_package k1 1
run_package k4 4
