#!/usr/bin/env bash
# windows-test.sh WINDOWS_DIR LINUX_DIR: runs the Windows build in WINDOWS_DIR (scripts/windows-build.sh)
# under Wine, headless, in a Wine prefix of its own that goes with the run:
#   - the engine's test programs built for Windows (CTest label "windows");
#   - tallowmere-cli.exe against the marketplace simulator of the Linux build in LINUX_DIR on
#     127.0.0.1: a package run of the demo list, byte for byte the package and pictures of the
#     Linux program's run but for the folder its links name, the moment in the main pictures'
#     names and the order the products finished in; collect of the simulator's shop;
#     export-excel, read back with openpyxl; credentials add, list, test and remove; a run
#     terminated midway (taskkill /f) and one stopped with Ctrl-C, each continued with --resume;
#     a second run of the same package while the first holds its journal; a read-only package
#     folder (a package file another program holds open is a case of the engine's tests). The
#     lists, options and packages live in a folder whose name has Chinese characters and spaces.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
windows=$(realpath "$1")
linux=$(realpath "$2")
cli_exe=$windows/src/cli/tallowmere-cli.exe
cli_linux=$linux/src/cli/tallowmere-cli
simulator=$linux/src/simulator/tallowmere-simulator
for program in "$cli_exe" "$cli_linux" "$simulator"; do
    [[ -x $program || -f $program ]] || { echo "$program is missing: build it first" >&2; exit 1; }
done
# Debian's Python, which has openpyxl (python3-openpyxl).
python=/usr/bin/python3
[[ -x $python ]] || python=python3
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)

scratch=$(mktemp -d /tmp/tallowmere-windows-test.XXXXXX)
simulator_pid=
cleanup() {
    [[ -n $simulator_pid ]] && kill "$simulator_pid" 2>/dev/null
    WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
    [[ -n ${KEEP_SCRATCH:-} ]] || rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

# Wine without a display, without its debug chatter, without offering to install Mono or Gecko.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WAYLAND_DISPLAY
PATH=$PATH:/usr/lib/wine
"$wine" wineboot -i >/dev/null 2>&1 || fail "the Wine prefix could not be made"

echo "== The engine's tests under Wine"
ctest --test-dir "$windows" -L windows --output-on-failure --timeout 120 -j"$(nproc)"

# Windows paths of files here: Wine shows the root of this machine as drive Z:.
win() { echo "Z:${1//\//\\}"; }
exe() { "$wine" "$cli_exe" "$@"; }

echo "== tallowmere-cli.exe against the simulator"
"$simulator" --failing-offer 699999999999 >"$scratch/simulator.txt" 2>/dev/null &
simulator_pid=$!
for _ in $(seq 1 100); do
    grep -qs '^http' "$scratch/simulator.txt" && break
    sleep 0.05
done
address=$(head -n 1 "$scratch/simulator.txt")
[[ $address == http* ]] || fail "the simulator did not start"
host=${address#http://}

# One folder for each program, both named alike, Chinese characters and spaces in the name.
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
setup() { # FOLDER
    mkdir -p "$1/options" "$1/package"
    {
        printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=3\r\n' \
            "$(gbk 真)" "$(gbk 假)"
        printf 'qcllr=http://my-shop.example/\r\n[SAVE]\r\ntype=5\r\n'
        printf '[SERVER]\r\npreset=%s\r\ngateway=%s\r\nlogin_host=%s\r\n' \
            "$address" "$host" "$host"
    } >"$1/options/options.ini"
    cp resources/demo/products.txt "$1/商品 列表.txt"
}
on_windows="$scratch/windows/店铺 数据"
on_linux="$scratch/linux/店铺 数据"
setup "$on_windows"
setup "$on_linux"

# --- The package run: the same bytes from both programs ----------------------------------------
package_run() { # FOLDER RUNNER...
    local folder=$1
    shift
    "$@" package --list "$folder/商品 列表.txt" --out "$folder/package/商品 包.csv" \
        --options "$folder/options/options.ini" --remaining "$folder/失败 列表.txt"
}
status=0
package_run "$on_linux" "$cli_linux" >"$scratch/linux.log" 2>&1 || status=$?
[[ $status -eq 0 || $status -eq 1 ]] || { cat "$scratch/linux.log"; fail "the Linux package run"; }
windows_run() { # FOLDER (a Windows path given to the program)
    local folder=$1 winfolder
    winfolder=$(win "$folder")
    exe package --list "$winfolder\\商品 列表.txt" --out "$winfolder\\package\\商品 包.csv" \
        --options "$winfolder\\options\\options.ini" --remaining "$winfolder\\失败 列表.txt" "${@:2}"
}
wstatus=0
windows_run "$on_windows" >"$scratch/windows.log" 2>&1 || wstatus=$?
[[ $wstatus -eq $status ]] ||
    { cat "$scratch/windows.log"; fail "package run under Wine: status $wstatus, on Linux $status"; }
# Byte for byte but for what depends on the machine and the moment: the picture links name each
# run's own folder (/tmp/... on Linux, Z:/tmp/... under Wine), the main pictures' names are made
# from the moment of their download (they are compared by their files' bytes), and the rows come
# in the order the products finished (five workers; they are compared sorted). The description
# pictures keep their names, made from their addresses, and are compared with their bytes.
package_rows() { # FOLDER LINK_PREFIX
    "$python" tests/support/package_rows.py "$1/package/商品 包.csv" "$2" --once
}
package_rows "$on_linux" "file://$on_linux/package/" >"$scratch/linux.rows" ||
    fail "the Linux package"
package_rows "$on_windows" "file:///Z:$on_windows/package/" >"$scratch/windows.rows" ||
    fail "the package of the run under Wine"
same_rows() { # ROWS ROWS WHAT
    cmp -s "$1" "$2" && return
    diff "$1" "$2" | cut -c 1-300 | head -n 20 >&2 || true
    fail "$3"
}
same_rows "$scratch/linux.rows" "$scratch/windows.rows" \
    "the package of the run under Wine differs from the Linux one"
cmp "$on_linux/失败 列表.txt" "$on_windows/失败 列表.txt" || fail "the remaining lists differ"
pictures=$(grep -c '^main \|^picture ' "$scratch/windows.rows")
((pictures > 0)) || fail "no pictures"
pass "package run of the demo list: package, $pictures pictures and remaining list as on Linux"

# --- Collect of the shop ------------------------------------------------------------------------
"$cli_linux" collect --mode shop --address "$address/" --list "$on_linux/店铺.txt" \
    --options "$on_linux/options/options.ini" >/dev/null 2>&1 || fail "collect on Linux"
exe collect --mode shop --address "$address/" --list "$(win "$on_windows")\\店铺.txt" \
    --options "$(win "$on_windows")\\options\\options.ini" >"$scratch/collect.log" 2>&1 ||
    { cat "$scratch/collect.log"; fail "collect under Wine"; }
[[ -s "$on_windows/店铺.txt" ]] || fail "collect under Wine wrote no list"
cmp "$on_linux/店铺.txt" "$on_windows/店铺.txt" || fail "the collected lists differ"
pass "collect of the shop: $(wc -l <"$on_windows/店铺.txt") products, the list as on Linux"

# --- export-excel -------------------------------------------------------------------------------
exe export-excel --list "$(win "$on_windows")\\商品 列表.txt" \
    --out "$(win "$on_windows")\\表格 导出.xlsx" >"$scratch/excel.log" 2>&1 ||
    { cat "$scratch/excel.log"; fail "export-excel under Wine"; }
"$cli_linux" export-excel --list "$on_linux/商品 列表.txt" --out "$on_linux/表格 导出.xlsx" \
    >/dev/null 2>&1 || fail "export-excel on Linux"
"$python" tests/support/read_workbook.py "$on_windows/表格 导出.xlsx" >"$scratch/windows.cells" ||
    fail "openpyxl cannot read the workbook written under Wine"
"$python" tests/support/read_workbook.py "$on_linux/表格 导出.xlsx" >"$scratch/linux.cells"
cmp -s "$scratch/windows.cells" "$scratch/linux.cells" ||
    fail "the workbook under Wine reads back otherwise than the Linux one"
pass "export-excel: $(grep -c '^cell' "$scratch/windows.cells") cells read back with openpyxl"

# --- Credentials --------------------------------------------------------------------------------
# Own keys need options without a preset service: the gateway alone.
mkdir -p "$on_windows/密钥 设置"
printf '[SERVER]\r\ngateway=%s\r\n' "$host" >"$on_windows/密钥 设置/options.ini"
options="$(win "$on_windows")\\密钥 设置\\options.ini"
echo "wine-secret-1" | exe credentials add --key 7700001 --secret - --options "$options" \
    >/dev/null 2>&1 || fail "credentials add under Wine"
exe credentials list --options "$options" >"$scratch/list.txt" 2>&1 ||
    fail "credentials list under Wine"
grep -q 7700001 "$scratch/list.txt" || fail "credentials list shows no added key"
! grep -q wine-secret-1 "$scratch/list.txt" || fail "credentials list shows a secret"
exe credentials test --timeout 5 --options "$options" >"$scratch/test.txt" 2>&1 || true
grep -q 7700001 "$scratch/test.txt" || { cat "$scratch/test.txt"; fail "credentials test"; }
exe credentials remove --key 7700001 --options "$options" >/dev/null 2>&1 ||
    fail "credentials remove under Wine"
exe credentials list --options "$options" >"$scratch/list.txt" 2>&1 || true
! grep -q 7700001 "$scratch/list.txt" || fail "a removed key is still listed"
pass "credentials add, list, test, remove"

# --- Ended midway, continued with --resume ------------------------------------------------------
# A slow simulator, so that a run is still going when it is ended.
kill "$simulator_pid"
"$simulator" --failing-offer 699999999999 --latency-ms 400 >"$scratch/simulator.txt" \
    2>/dev/null &
simulator_pid=$!
for _ in $(seq 1 100); do
    grep -qs '^http' "$scratch/simulator.txt" && break
    sleep 0.05
done
address=$(head -n 1 "$scratch/simulator.txt")
host=${address#http://}
# The whole run on Linux against this simulator, for comparison: the description pictures' names
# come from their addresses, which name the simulator's port.
whole="$scratch/whole/店铺 数据"
setup "$whole"
package_run "$whole" "$cli_linux" >"$scratch/whole.log" 2>&1 || true
package_rows "$whole" "file://$whole/package/" >"$scratch/whole.rows" ||
    { cat "$scratch/whole.log"; fail "the whole run on Linux"; }

# Starts a package run under Wine into FOLDER and waits until it has journalled a product. Wine
# runs in the background as this shell's own child, so that a signal reaches it.
start_run() { # FOLDER LOG
    local winfolder
    winfolder=$(win "$1")
    "$wine" "$cli_exe" package --list "$winfolder\\商品 列表.txt" \
        --out "$winfolder\\package\\商品 包.csv" --options "$winfolder\\options\\options.ini" \
        --remaining "$winfolder\\失败 列表.txt" >"$2" 2>&1 &
    run_pid=$!
    journal="$1/package/商品 包.csv.journal"
    for _ in $(seq 1 200); do
        [[ -s $journal ]] && break
        sleep 0.1
    done
    [[ -s $journal ]] || { cat "$2"; fail "the run under Wine wrote no journal"; }
}
# Continues the run in FOLDER with --resume: the status of a whole run, and its package, every
# product in it once.
resume_run() { # FOLDER WHAT
    local rstatus=0
    windows_run "$1" --resume >"$scratch/resume.log" 2>&1 || rstatus=$?
    [[ $rstatus -eq $status ]] ||
        { cat "$scratch/resume.log"; fail "--resume under Wine after $2: status $rstatus"; }
    package_rows "$1" "file:///Z:$1/package/" >"$scratch/resumed.rows" ||
        fail "the package after $2 and --resume"
    same_rows "$scratch/whole.rows" "$scratch/resumed.rows" \
        "the package after $2 and --resume differs from the whole run's"
}

resumed="$scratch/resumed/店铺 数据"
setup "$resumed"
start_run "$resumed" "$scratch/cut.log"

# A second run of the same package meanwhile: the journal's lock refuses it.
second=0
windows_run "$resumed" >"$scratch/second.log" 2>&1 || second=$?
((second != 0)) || fail "a second run of the same package ran beside the first"
pass "a second run of the same package is refused: $(head -n 1 "$scratch/second.log")"

# Ended as Windows ends a program (taskkill /f, TerminateProcess) in this Wine prefix of the
# test's own: no clean-up runs, the journal stays.
"$wine" taskkill /f /im tallowmere-cli.exe >/dev/null 2>&1 || fail "taskkill under Wine"
wait "$run_pid" 2>/dev/null || true
[[ -e $journal ]] || fail "the journal went with the terminated run"
[[ ! -e "$resumed/package/商品 包.csv" ]] || fail "a terminated run wrote its package"
resume_run "$resumed" "taskkill /f"
pass "terminated midway and resumed: the package of a whole run, every product once"

# Ctrl-C: Wine hands the SIGINT to the program as the console's Ctrl-C, and the run stops as the
# stop button stops it: status 130, no package, the journal goes with it; --resume then makes
# the whole package afresh.
interrupted="$scratch/interrupted/店铺 数据"
setup "$interrupted"
start_run "$interrupted" "$scratch/ctrl-c.log"
kill -INT "$run_pid"
cstatus=0
wait "$run_pid" || cstatus=$?
((cstatus == 130)) || { cat "$scratch/ctrl-c.log"; fail "Ctrl-C under Wine: status $cstatus"; }
[[ ! -e "$interrupted/package/商品 包.csv" ]] || fail "an interrupted run wrote its package"
[[ ! -e $journal ]] || fail "the journal stayed after Ctrl-C"
resume_run "$interrupted" "Ctrl-C"
pass "Ctrl-C midway: status 130, no package, no journal; --resume made the whole package"

# --- A read-only package folder -----------------------------------------------------------------
readonly_folder="$scratch/只读 文件夹"
mkdir -p "$readonly_folder"
chmod 0555 "$readonly_folder"
ro=0
exe package --list "$(win "$on_windows")\\商品 列表.txt" \
    --out "$(win "$readonly_folder")\\包.csv" --options "$options" >"$scratch/ro.log" 2>&1 || ro=$?
chmod 0755 "$readonly_folder"
if [[ $(id -u) -ne 0 ]]; then
    ((ro != 0)) || fail "a package run into a read-only folder reported success"
    pass "read-only package folder: status $ro, $(head -n 1 "$scratch/ro.log")"
else
    echo "skipped: a read-only folder does not stop root"
fi
echo "Windows build under Wine: every check passed"
