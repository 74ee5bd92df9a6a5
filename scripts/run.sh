#!/usr/bin/env bash
# Builds hypercube (installing what the build needs) and starts it; arguments go to it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHYPERCUBE_TESTS=OFF -DHYPERCUBE_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target hypercube
exec build/src/hypercube "$@"
