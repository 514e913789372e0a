#!/usr/bin/env bash
# Sets everything up, builds the program and runs its main job against the bundled marketplace
# simulator on 127.0.0.1. With a display: the windowed program, pointed at the simulator (its
# options file beside the built program); it prints the shop address to collect and the sample
# list to import. Without one: a package run of the sample list with tallowmere-cli, whose
# package file, pictures and list of failed products land in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh build >/dev/null

demo=$PWD/out/demo
rm -rf "$demo"
mkdir -p "$demo/options" "$demo/package"

# The simulator prints its address first; a product id it refuses shows how failures look.
simulator_out=$(mktemp)
build/src/simulator/tallowmere-simulator --failing-offer 699999999999 >"$simulator_out" \
    2>/dev/null &
simulator_pid=$!
trap 'kill $simulator_pid 2>/dev/null || true; rm -f "$simulator_out"' EXIT
address=
for _ in $(seq 1 100); do
    address=$(head -n 1 "$simulator_out")
    [[ -n "$address" ]] && break
    sleep 0.05
done
[[ -n "$address" ]] || { echo "The simulator did not start." >&2; exit 1; }
host=${address#http://}

# The options file is GBK, like every text of the program. Every marketplace host is the
# simulator, so collection, the login page and the lock page all come back to it.
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
write_options() {
    {
        printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=3\r\n' \
            "$(gbk 真)" "$(gbk 假)"
        printf 'qcllr=http://my-shop.example/\r\n[SAVE]\r\ntype=5\r\n'
        printf '[SERVER]\r\npreset=%s\r\ngateway=%s\r\nlogin_host=%s\r\n' \
            "$address" "$host" "$host"
    } >"$1"
}

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    mkdir -p build/src/gui/options
    write_options build/src/gui/options/options.ini
    echo "Marketplace simulator at $address"
    echo "In the window: choose 店铺采集 and collect the shop at  $address/"
    echo "               or import the sample list  $PWD/resources/demo/products.txt"
    echo "               then press 生成数据包. Close with 退出系统."
    build/src/gui/tallowmere
    exit 0
fi

write_options "$demo/options/options.ini"
echo "No display: the headless package run."
echo "Marketplace simulator at $address"
echo "Package run of resources/demo/products.txt:"
status=0
build/src/cli/tallowmere-cli package --list resources/demo/products.txt \
    --out "$demo/package/goods.csv" --options "$demo/options/options.ini" \
    --remaining "$demo/remaining.txt" || status=$?

echo
echo "Package file:     $demo/package/goods.csv (Taobao Assistant 5.x CSV, GBK)"
echo "Pictures:         $demo/package/goods/ ($(find "$demo/package/goods" -type f | wc -l) files)"
echo "Failed products:  $demo/remaining.txt"
exit $status
