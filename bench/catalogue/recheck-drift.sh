#!/usr/bin/env bash
# recheck-drift.sh [PRODUCTS] [SEED]: records PRODUCTS products (default 1000) with a package
# run against the simulator, restarts the simulator with --drift SEED (default 27), re-checks
# the list and compares the report with what the simulator says it changed: every changed
# product named, none more, with the right old and new price, stock, SKUs, pictures and status.
# Prints the counts, the re-check's time and "match" or the differences (exit status 1).
# BUILD names the build folder (default build-bench, built here in Release).
set -euo pipefail
cd "$(dirname "$0")/../.."
products=${1:-1000}
seed=${2:-27}
build=${BUILD:-build-bench}

if [[ -z ${BUILD:-} ]]; then
    scripts/install-deps.sh
    scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DTALLOWMERE_BUILD_TESTS=OFF \
        -- tallowmere-cli tallowmere-simulator >/dev/null
fi

work=$(mktemp -d)
simulator_pid=
trap '[[ -n $simulator_pid ]] && kill $simulator_pid 2>/dev/null; rm -rf "$work"' EXIT

start_simulator() { # start_simulator [simulator arguments...]
    rm -f "$work/address"
    "$build/src/simulator/tallowmere-simulator" "$@" >"$work/address" 2>/dev/null &
    simulator_pid=$!
    for _ in $(seq 1 100); do [[ -s "$work/address" ]] && break; sleep 0.05; done
    address=$(head -n 1 "$work/address")
    printf '[DL_PIC]\r\ndownload=\xbc\xd9\r\n[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\n[CATALOGUE]\r\npath=%s\r\n' \
        "$address" "${address#http://}" "$work/catalogue.sqlite" >"$work/options.ini"
}
stop_simulator() {
    kill -INT $simulator_pid
    wait $simulator_pid || true
    simulator_pid=
}

for i in $(seq 1 "$products"); do
    id=$((630000000000 + i * 7))
    printf 'product %s||%s||1.00||http://detail.1688.com/offer/%s.html\r\n' "$id" "$id" "$id"
done >"$work/list.txt"
mkdir -p "$work/first"

start_simulator
"$build/src/cli/tallowmere-cli" package --list "$work/list.txt" --out "$work/first/goods.csv" \
    --options "$work/options.ini" >"$work/first.log" 2>&1 || { tail "$work/first.log"; exit 1; }
stop_simulator

start_simulator --drift "$seed" --drift-log "$work/drift.txt"
start=$(date +%s.%N)
"$build/src/cli/tallowmere-cli" recheck --list "$work/list.txt" --report "$work/report.xlsx" \
    --changed "$work/changed.txt" --options "$work/options.ini" >"$work/recheck.log" 2>&1 ||
    { tail "$work/recheck.log"; exit 1; }
end=$(date +%s.%N)
stop_simulator

awk -v s="$start" -v e="$end" -v n="$products" 'BEGIN { printf "recheck of %d products: %.2f s\n", n, e - s }'
tail -n 1 "$work/recheck.log"
/usr/bin/python3 - "$work/report.xlsx" "$work/drift.txt" "$work/changed.txt" <<'PYTHON'
import sys
from openpyxl import load_workbook

report, drift_path, changed_path = sys.argv[1:4]
rows = list(load_workbook(report, read_only=True).worksheets[0].iter_rows(values_only=True))[1:]
drift = {}
for line in open(drift_path, encoding="utf-8"):
    fields = line.rstrip("\n").split("\t")
    drift[fields[0]] = fields
problems = []
named = set()
for row in rows:
    (pid, _title, old, new, percent, old_stock, new_stock, added, removed, repriced, pictures,
     status, _note) = row
    changed = (status != "正常" or old != new or old_stock != new_stock or added or removed
               or (pictures or 0) != 0)
    if not changed:
        continue
    named.add(pid)
    d = drift.get(pid)
    if d is None:
        problems.append(f"{pid}: reported but not drifted")
        continue
    kind = d[1]
    expect = {
        "price": lambda: abs(old - float(d[2])) < 0.005 and abs(new - float(d[3])) < 0.005,
        "sku-sold-out": lambda: new_stock == old_stock - 120,
        "sku-added": lambda: added == "NEW" and new_stock == old_stock + 30,
        "picture": lambda: pictures == 1,
        "delisted": lambda: status == "下架",
        "gone": lambda: status == "无此商品",
    }[kind]
    if not expect():
        problems.append(f"{pid}: {kind} {d[2:]} reported as {row}")
for pid in set(drift) - named:
    problems.append(f"{pid}: drifted ({drift[pid][1]}) but not reported")
changed_list = {line.split("||")[1] for line in open(changed_path, encoding="gbk") if "||" in line}
expected_list = {p for p, d in drift.items() if d[1] not in ("gone", "delisted")}
if changed_list != expected_list:
    problems.append(f"changed list differs: {sorted(changed_list ^ expected_list)[:10]}")
kinds = {}
for d in drift.values():
    kinds[d[1]] = kinds.get(d[1], 0) + 1
print("drifted:", len(drift), dict(sorted(kinds.items())))
print("reported:", len(named))
if problems:
    print("\n".join(problems[:20]))
    sys.exit(1)
print("match")
PYTHON
