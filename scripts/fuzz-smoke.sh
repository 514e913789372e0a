#!/usr/bin/env bash
# fuzz-smoke.sh BUILD_DIR [SECONDS]: runs every fuzz target of BUILD_DIR over its seed corpus
# (fuzz/corpus/<target>) for a short while. A crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
seconds=${2:-20}
shopt -s nullglob
for target in "$dir"/fuzz/fuzz_*; do
    [[ -x "$target" ]] || continue
    name=$(basename "$target")
    corpus=$(mktemp -d)
    [[ -d "fuzz/corpus/$name" ]] && cp -r "fuzz/corpus/$name/." "$corpus/"
    echo "-- $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
        "$corpus" 2>&1 | tail -n 3
    rm -rf "$corpus"
done
