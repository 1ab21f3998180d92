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
# Line tables (-g1) are all a failing test's backtrace or a sanitizer report needs, and
# compile in about two thirds of the time of full debug information. The sanitizer build
# optimises at -O1, the level its reports are clearest at, which compiles faster still.
sanitize_flags=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
normal_flags=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

echo "== sanitizer build =="
bash scripts/build.sh build-asan -DTRELVONA_SANITIZE=ON -DTRELVONA_BENCH=OFF "${sanitize_flags[@]}"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
# The sanitizer build is only needed for its test run; dropping it halves the disk the
# whole run needs.
rm -rf build-asan

echo "== normal build =="
bash scripts/build.sh build -DTRELVONA_WERROR=ON "${normal_flags[@]}"
# No function runs over 120 lines (.clang-tidy's threshold). Checked before the
# last test run, so the whole run still ends with the test summary.
echo "== function length =="
bash scripts/function-size.sh build "$jobs"

ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
