#!/usr/bin/env bash
# kill-resume.sh [PRODUCTS] [KILLS] [SEED]: a package run of PRODUCTS products (default 300)
# against the simulator, killed with SIGKILL KILLS times (default 8) at random moments, each kill
# followed by `tallowmere-cli package --resume`; the last resume runs to its end. A kill comes
# once the run has written a randomly chosen number of log lines, anywhere from before the first
# product to the line that begins the writing of the package file. Prints where each kill came
# and how many rows the next resume took from the journal, then the counts of the final package
# (every product must be in it exactly once) and whether its rows are those of an uninterrupted
# run of the same list. SEED (default: random) repeats a series of kill moments.
set -euo pipefail
cd "$(dirname "$0")/../.."
products=${1:-300}
kills=${2:-8}
seed=${3:-$RANDOM}
RANDOM=$seed

scripts/install-deps.sh
# Only the two programs the script runs.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tallowmere-cli tallowmere-simulator >/dev/null
cli=build/src/cli/tallowmere-cli

work=$(mktemp -d)
mkdir -p "$work/package" "$work/reference"
simulator_pid=
run_pid=
cleanup() {
    [[ -n $run_pid ]] && kill -9 "$run_pid" 2>/dev/null || true
    [[ -n $simulator_pid ]] && kill "$simulator_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
build/src/simulator/tallowmere-simulator --latency-ms 2 >"$work/address" 2>"$work/simulator.err" &
simulator_pid=$!
for _ in $(seq 1 100); do [[ -s "$work/address" ]] && break; sleep 0.05; done
address=$(head -n 1 "$work/address")
[[ -n "$address" ]] || { echo "The simulator did not start." >&2; exit 1; }

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
{
    printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=2\r\n' "$(gbk 真)" "$(gbk 假)"
    printf '[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\n' "$address" "${address#http://}"
} >"$work/options.ini"
for i in $(seq 1 "$products"); do
    id=$((630000000000 + i))
    printf 'product %s||%s||1.00||http://detail.1688.com/offer/%s.html\r\n' "$id" "$id" "$id"
done >"$work/list.txt"
package=$work/package/goods.csv

# Starts run number $1 (a resume after the first) in the background, its log in $log (a file of
# its own, so nothing reads the last run's log before the new run has begun its own).
start_run() {
    local resume=()
    [[ $1 -gt 0 ]] && resume=(--resume)
    log=$work/log.$1
    : >"$log"
    "$cli" package --list "$work/list.txt" --out "$package" --options "$work/options.ini" \
        "${resume[@]}" >"$log" 2>"$work/err" &
    run_pid=$!
}

# The number in the run's resume line: rows taken from the journal (0 when none).
from_journal() {
    sed -n 's/.*从断点记录继续：已完成 \([0-9]*\) 个宝贝.*/\1/p' "$log" | head -n 1 |
        grep . || echo 0
}

echo "products: $products, kills: $kills, seed: $seed"
# An uninterrupted run of the same list: the rows to compare with, and the log lines a product
# takes, so kill moments spread over a whole run.
"$cli" package --list "$work/list.txt" --out "$work/reference/goods.csv" \
    --options "$work/options.ini" >"$work/reference.log" 2>&1
reference_lines=$(wc -l <"$work/reference.log")
for kill_number in $(seq 1 "$kills"); do
    start_run $((kill_number - 1))
    # The run has as many log lines per product left to fetch as the uninterrupted run had, and
    # a few around them: the kill comes after a random number of them, at most the line that
    # begins the file write (the third line from the end).
    # Its second line follows the resume line, when there is one.
    while kill -0 "$run_pid" 2>/dev/null && [[ $(wc -l <"$log") -lt 2 ]]; do
        sleep 0.005
    done
    taken=$(from_journal)
    lines=$(((reference_lines - 3) * (products - taken) / products + 1))
    target=$((1 + RANDOM % lines))
    while kill -0 "$run_pid" 2>/dev/null && [[ $(wc -l <"$log") -lt $target ]]; do
        sleep 0.005
    done
    kill -9 "$run_pid" 2>/dev/null || true
    ended=0
    wait "$run_pid" 2>/dev/null || ended=$?
    run_pid=
    journal_rows=0
    [[ -f "$package.journal" ]] && journal_rows=$(grep -ac '^[0-9]* [0-9a-f]\{8\}$' \
        "$package.journal" || true)
    last=$(tail -n 1 "$log")
    printf 'kill %d: after %d of ~%d log lines; the run took %d rows from the journal; ' \
        "$kill_number" "$target" "$lines" "$taken"
    printf 'journal now %d records (header included)\n' "$journal_rows"
    # A run with (nearly) nothing left may write its package before the kill comes: the next
    # run then finds no journal and starts afresh, as it should.
    [[ $ended -ne 137 ]] && printf '        the run had ended on its own (exit %d)\n' "$ended"
    printf '        last line: %s\n' "$last"
done

start_run $((kills + 1))
status=0
wait "$run_pid" || status=$?
run_pid=
echo "final resume: exit $status, took $(from_journal) rows from the journal"
tail -n 2 "$log"

# Each package row is one line starting with the product's title, which names its id.
prefix=$(gbk '"模拟宝贝 ')
LC_ALL=C awk -v prefix="$prefix" 'NR > 3 {
    if (index($0, prefix) == 1) { rest = substr($0, length(prefix) + 1); sub(/ .*/, "", rest); print rest }
    else print "unreadable"
}' "$package" | sort >"$work/ids"
rows=$(wc -l <"$work/ids")
distinct=$(uniq "$work/ids" | wc -l)
twice=$(uniq -d "$work/ids" | wc -l)
missing=$(comm -23 <(seq $((630000000001)) $((630000000000 + products)) | sort) <(uniq "$work/ids") | wc -l)
# The same rows as the uninterrupted run: picture names are digests of the moment they were
# fetched, and links name each run's own picture folder.
by_form() {
    LC_ALL=C sed -E "s#$2#<folder>#g; s/[0-9a-f]{32}/<md5>/g; s/[0-9a-f]{16}/<md5-16>/g" "$1" |
        LC_ALL=C sort
}
same_rows=no
cmp -s <(by_form "$package" "$work/package/goods") \
    <(by_form "$work/reference/goods.csv" "$work/reference/goods") && same_rows=yes
kill -INT "$simulator_pid"
wait "$simulator_pid" || true
simulator_pid=
gateway=$(sed -n 's/^gateway requests: //p' "$work/simulator.err")
echo
echo "products in the list:        $products"
echo "rows in the final package:   $rows"
echo "distinct products:           $distinct"
echo "products in it twice:        $twice"
echo "products missing:            $missing"
echo "Open API requests, all runs: $gateway (the uninterrupted run's $products included)"
echo "journal left behind:         $([[ -e "$package.journal" ]] && echo yes || echo no)"
echo "rows of an uninterrupted run: $same_rows"
if [[ $status -eq 0 && $rows -eq $products && $distinct -eq $products && $twice -eq 0 &&
    $missing -eq 0 && $same_rows == yes ]]; then
    echo "every product is in the package exactly once"
else
    echo "FAILED: the package does not hold every product exactly once" >&2
    exit 1
fi
