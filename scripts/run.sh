#!/usr/bin/env bash
# Builds korvan and the programs it starts or that come with it (korvset, lyzconv, the sample
# converters, the driver files), then runs korvan with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target korvan_programs
exec build/bin/korvan "$@"
