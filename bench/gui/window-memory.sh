#!/usr/bin/env bash
# window-memory.sh [PRODUCTS]: what the windowed program costs, measured on a virtual X display
# with the xcb platform (the offscreen platform hides the browser engine's real cost), against
# the marketplace simulator in a process of its own.
#
# For two starts, one with the default settings and one whose news page is a page of the
# simulator, window_memory_bench prints the time from the start of the process to the visible
# main window and the resident memory of the program and of the program with all its child
# processes (the page loader and the browser engine's helpers): idle, right after a shop
# collection through the hidden page loader, and 30 seconds after it. Then the package run of
# PRODUCTS products (default 1000; 0 leaves it out) of gui-vs-cli.sh on the same display. The
# goals are printed beside the figures; a missed goal is printed, not failed. "In all" is the
# sum of the resident memory of the processes; the proportional figure (shared pages divided
# among the processes that share them) follows it in parentheses, then their own memory
# (anonymous and shared memory, not the pages of files such as the browser engine's library,
# which the kernel can drop and read again). BUILD_DIR (default build-guibench) is the build
# folder, BUILD_TYPE (default Release) its build type.
set -euo pipefail
cd "$(dirname "$0")/../.."
products=${1:-1000}
build=${BUILD_DIR:-build-guibench}

command -v Xvfb >/dev/null || { echo "needs Xvfb (package xvfb)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DTALLOWMERE_BUILD_BENCHMARKS=ON \
    -DTALLOWMERE_BUILD_GUI=ON >/dev/null
cmake --build "$build" --target tallowmere-simulator tallowmere-page-loader window_memory_bench -- -j2 >/dev/null

work=$(mktemp -d)
xvfb_pid=
simulator_pid=
cleanup() {
    [[ -n $simulator_pid ]] && { kill -INT "$simulator_pid" 2>/dev/null; wait "$simulator_pid" 2>/dev/null; }
    [[ -n $xvfb_pid ]] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap 'cleanup || true' EXIT

# A display of its own: Xvfb names the first free number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.err" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

"$build/src/simulator/tallowmere-simulator" >"$work/address" 2>"$work/simulator.err" &
simulator_pid=$!
for _ in $(seq 1 100); do [[ -s "$work/address" ]] && break; sleep 0.05; done
[[ -s "$work/address" ]] || { echo "the simulator did not start" >&2; exit 1; }
address=$(head -n 1 "$work/address")
host=${address#http://}

# run NAME [EXTRA_SERVER_LINE]: one start of the program in a folder and home of its own.
run() {
    local dir=$work/$1
    mkdir -p "$dir/options" "$dir/home"
    {
        printf '[SAVE]\r\ntype=5\r\n[SERVER]\r\npreset=%s\r\ngateway=%s\r\nlogin_host=%s\r\n' \
            "$address" "$host" "$host"
        [[ -n ${2:-} ]] && printf '%s\r\n' "$2"
    } >"$dir/options/options.ini"
    HOME=$dir/home XDG_DATA_HOME=$dir/home/data XDG_CACHE_HOME=$dir/home/cache \
        XDG_CONFIG_HOME=$dir/home/config BENCH_STARTED_AT_NS=$(date +%s%N) \
        "$build/bench/gui/window_memory_bench" "$dir" "$address/" 5 30 >"$dir/figures" \
        2>"$dir/stderr" || { cat "$dir/figures" "$dir/stderr" >&2; exit 1; }
}
run defaults
run news "news_page=$address/"

awk -v dir="$work" 'function figure(run, name,    line, file) {
        file = dir "/" run "/figures";
        while ((getline line < file) > 0)
            if (index(line, name ": ") == 1) { close(file); return substr(line, length(name) + 3); }
        close(file);
        return "";
    }
    function verdict(ok) { return ok ? "goal met" : "GOAL MISSED"; }
    function row(run, stage) {
        printf "  %-18s program %6.1f MB   in all %6.1f MB (%6.1f, own %5.1f)   helper processes: %s\n",
            stage, figure(run, stage " program resident MB"), figure(run, stage " in all resident MB"),
            figure(run, stage " in all proportional MB"), figure(run, stage " in all own MB"),
            figure(run, stage " helper processes");
    }
    BEGIN {
        for (i = 1; i <= 2; ++i) {
            run = i == 1 ? "defaults" : "news";
            print (i == 1 ? "Default settings (the program'"'"'s own start and help pages)" \
                          : "news_page set to a page of the simulator");
            visible = figure(run, "visible after s") + 0;
            idle = figure(run, "idle in all resident MB") + 0;
            later = figure(run, "later in all resident MB") + 0;
            printf "  visible after      %.2f s", visible;
            if (i == 1) printf "   (goal <= 1.5 s: %s)", verdict(visible <= 1.5);
            printf "\n";
            row(run, "idle");
            if (i == 1) printf "  %-18s (goal <= 90 MB in all: %s)\n", "", verdict(idle <= 90);
            printf "  shop collected:    %s products through the hidden page loader\n",
                figure(run, "collected products");
            row(run, "after collection");
            row(run, "later");
            printf "  %-18s 30 s after the collection, %+.1f MB from idle (goal within 30 MB: %s)\n",
                "", later - idle, verdict(later - idle <= 30);
            printf "  %-18s of which own memory %+.1f MB (the rest: pages of the engine'"'"'s library)\n",
                "", figure(run, "later in all own MB") - figure(run, "idle in all own MB");
        }
    }'

[[ $products -gt 0 ]] || exit 0
echo "Package run of $products products through the window (gui-vs-cli.sh, same display):"
kill -INT "$simulator_pid" 2>/dev/null || true
wait "$simulator_pid" 2>/dev/null || true
simulator_pid=
BUILD_DIR=$build bench/gui/gui-vs-cli.sh "$products" | grep -E 'products:|GUI peak|GUI wall' |
    sed 's/^/  /'
