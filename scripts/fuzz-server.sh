#!/usr/bin/env bash
# fuzz-server.sh [SECONDS]: builds the server's message-decoder fuzzer with clang in
# build-fuzz/ and runs it for a bounded time (default 20 s) from the seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVONA_TESTS=OFF -DTRELVONA_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target trelvona_server_fuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work"/
./build-fuzz/fuzz/trelvona_server_fuzzer -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$work"
