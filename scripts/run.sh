#!/usr/bin/env bash
# Builds the viewer in build/viewer (installing what the build needs) and starts it; arguments
# go to it.
set -euo pipefail
cd "$(dirname "$0")/.."
# As many jobs as processors, unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
scripts/deps.sh build
cmake --preset viewer >/dev/null
cmake --build --preset viewer -j"$jobs"
exec build/viewer/src/hypercube "$@"
