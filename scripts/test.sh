#!/usr/bin/env bash
# Builds hypercube with its tests and benchmarks in build/test (installing everything the tests
# need, the window test's X server and tools included), warnings as errors, and runs every test.
# A test that was skipped counts as a failure: the command passes only when all of them ran.
set -euo pipefail
cd "$(dirname "$0")/.."
# As many jobs as processors, unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
scripts/deps.sh test
cmake --preset test >/dev/null
cmake --build --preset test -j"$jobs"
log=build/test/ctest.log
ctest --preset test -j"$jobs" | tee "$log"
if grep -q '(Skipped)' "$log"; then
  echo "test.sh: some tests were skipped (above); every test must run" >&2
  exit 1
fi
