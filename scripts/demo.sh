#!/usr/bin/env bash
# Sets everything up, builds the program and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh build >/dev/null
build/src/cli/tallowmere-cli --help
