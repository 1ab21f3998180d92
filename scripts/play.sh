#!/usr/bin/env bash
# Installs what the game needs, builds it and plays it. Without a display the game
# says so and plays its headless demo tour instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
exec ./build/app/trelvona/trelvona "$@"
