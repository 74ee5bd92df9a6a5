#!/usr/bin/env bash
# Builds hypercube with its tests (installing what they need), warnings as errors, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
# The tests are asked for by name: scripts/run.sh may have turned them off in this folder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHYPERCUBE_WERROR=ON -DHYPERCUBE_TESTS=ON \
  -DHYPERCUBE_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)"
