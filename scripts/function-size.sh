#!/usr/bin/env bash
# function-size.sh [BUILD_DIR] [JOBS]: lists every function of app/, game/, platform/ and
# server/ whose body runs over the line threshold of .clang-tidy's readability-function-size
# (120 lines, blank and comment lines counted), and exits 1 when there is one.
# It runs clang-tidy with that one check over each source file named in BUILD_DIR's
# compile_commands.json (default build/), JOBS files at a time (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
dirs='app|game|platform|server'

if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "function-size: no $build/compile_commands.json; configure the build first (scripts/build.sh)" >&2
  exit 2
fi
tidy=$(command -v clang-tidy || ls /usr/bin/clang-tidy-* 2>/dev/null | sort -V | tail -1 || true)
if [[ -z "$tidy" ]]; then
  echo "function-size: clang-tidy is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

root=$(pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Warnings stay warnings here (-Wno-error): clang's -Wconversion also warns of sign changes,
# which GCC's does not, and a build with warnings as errors would stop clang at the first.
python3 - "$build/compile_commands.json" "$root" "$dirs" <<'EOF' |
import json, re, sys
entries = json.load(open(sys.argv[1]))
mine = re.compile(re.escape(sys.argv[2]) + r"/(" + sys.argv[3] + r")/")
for f in sorted({e["file"] for e in entries}):
    if mine.match(f):
        print(f)
EOF
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet --checks='-*,readability-function-size' \
    --extra-arg=-Wno-error --header-filter="^$root/($dirs)/" >"$out" 2>/dev/null || true

# A warning line names the function; the note after it says how long its body is. Inline
# functions of headers are met once per file that includes them, hence the sort -u.
report=$(awk -v root="$root/" '
  /warning: function .* exceeds recommended size\/complexity thresholds \[readability-function-size\]/ {
    split($0, at, ":"); file = at[1]; sub(root, "", file); line = at[2]
    name = $0; sub(/.*warning: function \x27/, "", name); sub(/\x27 exceeds.*/, "", name)
    pending = 1; next
  }
  pending && /note: [0-9]+ lines including whitespace and comments/ {
    n = $0; sub(/.*note: /, "", n); sub(/ lines.*/, "", n)
    printf "%s:%s %s %d lines\n", file, line, name, n; pending = 0
  }' "$out" | sort -u)
if grep -q "error: " "$out"; then
  echo "function-size: clang could not compile some files; functions after the error may be missed:" >&2
  grep "error: " "$out" | sort -u | sed "s|$root/||" >&2
fi

threshold=$(sed -n '/LineThreshold/{n;s/.*value: *//p}' .clang-tidy)
if [[ -n "$report" ]]; then
  while read -r where name lines _; do echo "$where $name: $lines lines"; done <<<"$report"
  echo "function-size: functions over ${threshold:-the} lines above; split them into steps" >&2
  exit 1
fi
echo "function-size: no function over ${threshold:-the} lines in $(echo "$dirs" | tr '|' ' ')"
