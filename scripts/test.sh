#!/usr/bin/env bash
# Sets everything up and runs every test: the plain build (benchmarks are built too, so they
# keep compiling); from that build the Debian package, its lints and the installed program's
# test, and the Windows build (mingw-w64) of tallowmere-cli and the engine's tests run under
# Wine against the simulator; the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the package-run tests under ThreadSanitizer,
# and a short fuzzing run over the seed corpora.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)
# A test without a time-out of its own is stopped after this many seconds: a deadlock fails the
# run instead of hanging it.
timeout=300
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

echo "== Build and test (RelWithDebInfo)"
scripts/build.sh build -DTALLOWMERE_BUILD_BENCHMARKS=ON
ctest --test-dir build --output-on-failure --timeout "$timeout" -j"$jobs" | tee -a "$summary"

echo "== The Debian package: built, linted, tested as installed"
deb=$(scripts/package.sh build)
scripts/lint-package.sh "$deb"
tests/installed/test-installed.sh "$deb"

echo "== Windows: tallowmere-cli.exe and the engine's tests cross-built, run under Wine"
scripts/windows-build.sh build-windows
scripts/windows-test.sh build-windows build | tee -a "$summary"

echo "== Build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTALLOWMERE_SANITIZE=address
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure --timeout "$timeout" -j"$jobs" |
    tee -a "$summary"

echo "== Tests labelled 'threads' under ThreadSanitizer"
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWMERE_SANITIZE=thread \
    -DTALLOWMERE_BUILD_GUI=OFF -- tallowmere_threads_tests
# libvips and the codecs and GLib under it are built without the sanitizer and hand memory
# between their own worker threads by means it cannot see: accesses made inside such libraries
# are not checked.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure --timeout "$timeout" -j"$jobs" -L threads \
    --no-tests=ignore |
    tee -a "$summary"

echo "== Short fuzzing run over the seed corpora"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DTALLOWMERE_BUILD_FUZZERS=ON \
    -DTALLOWMERE_BUILD_TESTS=OFF -DTALLOWMERE_BUILD_GUI=OFF
scripts/fuzz-smoke.sh build-fuzz

# Every stage passed (set -e and pipefail stop at the first failure): one closing count.
ran=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$summary" |
    awk '{ n += $1 } END { print n + 0 }')
skipped=$(grep -c '(Skipped)$' "$summary" || true)
echo "tests: $((ran - skipped)) passed, 0 failed, $skipped skipped"
