#!/usr/bin/env bash
# fuzz-run.sh FUZZER SECONDS CRASH_DIR: runs a built decoder fuzzer for a bounded time from
# the seed corpus. Exits non-zero when the fuzzer finds a crash; the input that crashed is
# kept in CRASH_DIR.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
fuzzer=$1
seconds=$2
crashes=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$repo"/fuzz/corpus/* "$work"/
mkdir -p "$crashes"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$crashes/" "$work"
