#!/usr/bin/env bash
# format.sh [--check]: lays out every C++ source of the project with .clang-format.
# With --check nothing is changed; the files that would change are listed and the exit
# status is 1 when there are any. JOBS caps the formatters run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
  echo "format.sh: $formatter not found (Debian: clang-format)" >&2
  exit 2
fi
# The layer check's fixture is test data whose line numbers a test names; it stays as written.
mapfile -t files < <(git ls-files -- app game platform server tests bench fuzz | grep -E '\.(cpp|h)$' |
  grep -v '^tests/core/layers_fixture/')
if [[ ${1:-} == --check ]]; then
  status=0
  for f in "${files[@]}"; do
    if ! "$formatter" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
      echo "$f"
      status=1
    fi
  done
  exit $status
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "${JOBS:-$(nproc 2>/dev/null || echo 2)}" "$formatter" --style=file -i
