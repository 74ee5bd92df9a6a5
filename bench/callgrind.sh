#!/usr/bin/env bash
# Instructions per rotation key under callgrind: a headless run of N rotation keys minus a run
# of none, divided by N. Start-up and the end cancel out; what is left is the key loop's work
# for one key: read it, erase, rotate, draw.
# Usage: bench/callgrind.sh [BUILD_DIR] [N]   (default: build-bench, 2000 keys)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
n=${2:-2000}
limit=30000
bin=$build/src/hypercube
[ -x "$bin" ] || { echo "no $bin: build it first (cmake --build $build)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/none.keys"
"$here/keys.sh" "$n" >"$work/many.keys"

instructions() {  # the instructions a headless run of the key file executes
    valgrind --tool=callgrind --callgrind-out-file="$work/out" -q \
        "$bin" --headless --keys-file "$1" >/dev/null
    awk '/^summary:/ { print $2 }' "$work/out"
}

base=$(instructions "$work/none.keys")
many=$(instructions "$work/many.keys")
per_key=$(( (many - base) / n ))
echo "instructions: $base with no key, $many with $n rotation keys"
echo "instructions per rotation key: $per_key (limit $limit)"
[ "$per_key" -lt "$limit" ]
