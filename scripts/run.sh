#!/usr/bin/env bash
# Builds korvan and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target korvan korvan_drivers
exec build/bin/korvan "$@"
