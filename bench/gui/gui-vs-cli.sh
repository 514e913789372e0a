#!/usr/bin/env bash
# gui-vs-cli.sh [PRODUCTS] [LATENCY_MS]: the same package run of PRODUCTS products (default
# 1000) against the simulator with LATENCY_MS (default 20) on every gateway answer and picture,
# once through the windowed program (gui_run_bench) and once through tallowmere-cli, each
# against a simulator process of its own. Prints the figures beside their goals:
#   GUI wall time at most 1.05 times the CLI's;
#   longest stall of the user-interface thread (a 10 ms heartbeat) under 50 ms;
#   peak resident memory of the windowed program under 150 MB, with its child processes (the
#   browser engine's helpers, if any run) at most 150 MB;
#   the log panel holding every line the CLI printed for the run.
# The CLI's wall time is its whole process (start-up is a few tens of milliseconds); the
# windowed program's runs from the click on 开始 to the end of the run. A missed goal is
# printed, not failed; the script fails when a run itself fails. BUILD_DIR (default
# build-guibench) is the build folder, BUILD_TYPE (default Release) its build type; KEEP_WORK=1
# keeps the work folder and names it.
set -euo pipefail
cd "$(dirname "$0")/../.."
products=${1:-1000}
latency=${2:-20}
build=${BUILD_DIR:-build-guibench}

command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DTALLOWMERE_BUILD_BENCHMARKS=ON \
    -DTALLOWMERE_BUILD_GUI=ON >/dev/null
cmake --build "$build" --target tallowmere-simulator tallowmere-cli gui_run_bench -- -j2 >/dev/null

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

work=$(mktemp -d)
simulator_pid=
stop_simulator() {
    if [[ -n $simulator_pid ]]; then
        kill -INT "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=
    fi
}
trap 'stop_simulator; [[ -n ${KEEP_WORK:-} ]] && echo "work folder: $work" || rm -rf "$work"' EXIT

# start_simulator DIR: a simulator of its own for one half, and DIR/options/options.ini
# pointing at it (pictures downloaded, package type 5).
start_simulator() {
    local dir=$1
    mkdir -p "$dir/options"
    "$build/src/simulator/tallowmere-simulator" --latency-ms "$latency" \
        >"$dir/address" 2>"$dir/simulator.err" &
    simulator_pid=$!
    for _ in $(seq 1 100); do [[ -s "$dir/address" ]] && break; sleep 0.05; done
    [[ -s "$dir/address" ]] || { echo "the simulator did not start" >&2; exit 1; }
    local address
    address=$(head -n 1 "$dir/address")
    gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
    {
        printf '[DL_PIC]\r\ndownload=%s\r\ntaobao_only=%s\r\nfall=3\r\nqcl=2\r\n' \
            "$(gbk 真)" "$(gbk 假)"
        printf '[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\n' \
            "$address" "${address#http://}"
    } >"$dir/options/options.ini"
}

# The windowed program: it writes the list file both halves run.
start_simulator "$work/gui"
"$build/bench/gui/gui_run_bench" "$work/gui" "$products" >"$work/gui/figures" \
    2>"$work/gui/stderr" || { cat "$work/gui/figures" "$work/gui/stderr"; exit 1; }
stop_simulator
figure() { sed -n "s/^$1: //p" "$work/gui/figures"; }

# The headless program, on the same list; its standard output is the operation log.
start_simulator "$work/cli"
mkdir -p "$work/cli/package"
start=$(date +%s.%N)
/usr/bin/time -f '%M' -o "$work/cli/rss" "$build/src/cli/tallowmere-cli" package \
    --list "$work/gui/list.txt" --out "$work/cli/package/goods.csv" \
    --options "$work/cli/options/options.ini" >"$work/cli/log" 2>"$work/cli/stderr" ||
    { tail "$work/cli/log" "$work/cli/stderr"; exit 1; }
end=$(date +%s.%N)
stop_simulator

# The completion line is the CLI's stand-in for the completion window: the log panel has no
# such line.
tr -d '\r' <"$work/cli/log" | grep -v '^复制完成！' >"$work/cli/log-lines" || true
cli_lines=$(wc -l <"$work/cli/log-lines")
# The same lines, once sorted and without what differs from run to run: the time stamp (a
# zero second or minute is left out of it), the worker's number, and which product finished
# last (the line that announces the package's writing).
comparable() {
    sed -E -e 's/^[0-9]+年[0-9]+月[0-9]+日([0-9]+时)?([0-9]+分)?([0-9]+秒)?//' \
        -e 's/线程：[0-9]+/线程：N/' -e '/正在写文件/s/第：[0-9]+\//第：N\//' "$1" | sort
}
same_lines=no
if diff -q <(comparable "$work/cli/log-lines") <(comparable "$work/gui/gui-log.txt") >/dev/null
then
    same_lines=yes
fi

awk -v start="$start" -v end="$end" -v n="$products" -v l="$latency" \
    -v gwall="$(figure 'gui wall time')" -v stall="$(figure 'gui longest stall ms')" \
    -v ticks="$(figure 'gui heartbeat ticks')" -v stall_at="$(figure 'gui longest stall ended at s')" \
    -v stall_busy="$(figure 'gui longest stall busy ms')" \
    -v click="$(figure 'gui click ms')" -v stalls="$(figure 'gui stalls of 50 ms or more')" \
    -v trim_stalls="$(figure 'gui stalls holding a memory trim')" \
    -v trims="$(figure 'gui memory trims during the run')" \
    -v trim_ms="$(figure 'gui memory trim after the run ms')" -v grss="$(figure 'gui peak resident MB')" \
    -v gbefore="$(figure 'gui resident before run MB')" -v glines="$(figure 'gui log lines')" \
    -v gall="$(figure 'gui peak resident in all MB')" -v helpers="$(figure 'gui helper processes')" \
    -v gleft="$(figure 'gui products left')" -v crss="$(cat "$work/cli/rss")" \
    -v clines="$cli_lines" -v same="$same_lines" 'BEGIN {
    cwall = end - start;
    met = "goal met"; missed = "GOAL MISSED";
    printf "products:              %d, %d ms latency on every answer\n", n, l;
    printf "CLI wall time:         %.2f s (whole process)\n", cwall;
    printf "GUI wall time:         %.2f s (开始 to the end of the run)\n", gwall;
    printf "GUI / CLI:             %.3f (goal <= 1.05): %s\n", gwall / cwall,
        gwall <= 1.05 * cwall ? met : missed;
    printf "longest UI stall:      %.1f ms, ended %.2f s into the run, %d heartbeats of 10 ms " \
        "(goal < 50): %s\n", stall, stall_at, ticks, stall < 50 ? met : missed;
    printf "  of which busy:       %.1f ms of processor time on the user-interface thread " \
        "within it (the rest idle or waiting for a processor)\n", stall_busy;
    printf "stalls of 50 ms+:      %d, %d of them holding one of the %d memory trims of the run " \
        "(a trim after the run: %.1f ms)\n", stalls, trim_stalls, trims, trim_ms;
    printf "click on 开始:          %.1f ms on the user-interface thread\n", click;
    printf "GUI peak resident:     %.1f MB (%.1f MB before the run; goal < 150): %s\n",
        grss, gbefore, grss < 150 ? met : missed;
    printf "GUI peak in all:       %.1f MB with its %d child processes (goal <= 150): %s\n",
        gall, helpers, gall <= 150 ? met : missed;
    printf "CLI peak resident:     %.1f MB\n", crss / 1024;
    printf "log lines:             GUI %d, CLI %d (completion line left out), same lines: %s: %s\n",
        glines, clines, same, glines == clines && same == "yes" ? met : missed;
    printf "GUI products left:     %d\n", gleft;
}'
