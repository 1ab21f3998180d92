#!/usr/bin/env bash
# Installs what the project needs, then builds and runs every test twice: in the normal
# build and in the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), and checks
# that no function runs over 120 lines. The normal build treats compiler warnings as
# errors; the sanitizer build only shows them, since the instrumented code draws warnings
# of the optimiser's own about code that is fine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== sanitizer build =="
bash scripts/build.sh build-asan -DTRELVONA_SANITIZE=ON -DTRELVONA_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
# The sanitizer build is only needed for its test run; dropping it halves the disk the
# whole run needs.
rm -rf build-asan

echo "== normal build =="
bash scripts/build.sh build -DTRELVONA_WERROR=ON
# No function runs over 120 lines (.clang-tidy's threshold). Checked before the
# last test run, so the whole run still ends with the test summary.
echo "== function length =="
bash scripts/function-size.sh build "$jobs"

ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
