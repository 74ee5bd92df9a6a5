#!/usr/bin/env bash
# The soak run: builds the soak driver (Release) and sends a million keys of every kind through
# the whole program on the headless host, checking the invariants before every key. Fails when
# the run does not end normally or the resident memory after the last key is more than 1 MiB
# above what it was after ten thousand.
# Usage: bench/soak.sh [keys (1000000)] [seed (1)] [adapter (vga)]   (builds in build/test, the test preset)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/test
scripts/deps.sh test
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)" --target hypercube_soak
args=("${1:-1000000}" "${2:-1}" "${3:-vga}")
if [ -x /usr/bin/time ]; then
    # The peak as the kernel counted it, beside the driver's own two readings.
    /usr/bin/time -f "peak resident %M KiB, %e s elapsed" "$build/bench/hypercube_soak" "${args[@]}"
else
    "$build/bench/hypercube_soak" "${args[@]}"
fi
