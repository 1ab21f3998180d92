#!/usr/bin/env bash
# fuzz-server.sh [SECONDS] [BUILD_DIR]: builds the server's message-decoder fuzzer with
# clang in BUILD_DIR (default build-fuzz/) and runs it for a bounded time (default 20 s)
# from the seed corpus. Exits non-zero when the fuzzer finds a crash; the input that
# crashed is kept in BUILD_DIR/crashes/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=$(realpath -m "${2:-$repo/build-fuzz}")
cores=$(nproc 2>/dev/null || echo 2)
jobs=$(( cores < 4 ? cores : 4 ))
cmake -S "$repo/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target trelvona_server_fuzzer
bash "$repo/scripts/fuzz-run.sh" "$build/trelvona_server_fuzzer" "$seconds" "$build/crashes"
