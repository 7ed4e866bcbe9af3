#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target brevanox
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$PWD/build/cache}"
exec ./build/default/brevanox
