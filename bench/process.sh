#!/usr/bin/env bash
# Whole-process figures of the headless program, each beside its anchor in the same run:
#  - a run of 100,000 rotation keys, against one second;
#  - the start-up to the first picture (a run with an empty key script), against the start of
#    an empty C++ program built here with the same compiler; the ratio must stay under 5.
#    For the reader, also an empty program linked with the binary's own shared libraries:
#    what loading them costs before the program runs at all.
#  - with valgrind installed, the same start-up in instructions (callgrind, the whole process,
#    the loader included), against an empty C++ program that loads the C++ library as every
#    C++ program does; the ratio must stay under 1.4.
# Each timed figure is the median wall time of RUNS runs, measured with date +%s%N.
# Usage: bench/process.sh [BUILD_DIR] [RUNS]   (default: build/test, the test preset, 21 runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/test}
runs=${2:-21}
bin=$build/src/hypercube
[ -x "$bin" ] || { echo "no $bin: build it first (cmake --build $build)" >&2; exit 2; }
cxx=${CXX:-c++}

# shellcheck source=../tests/e2e/common.sh
. "$here/../tests/e2e/common.sh"
make_work
: >"$work/none.keys"
"$here/keys.sh" 100000 >"$work/many.keys"
echo 'int main() { return 0; }' >"$work/empty.cpp"
"$cxx" -O2 -o "$work/empty" "$work/empty.cpp"
# The C++ library loaded even though nothing in the program calls it.
"$cxx" -O2 -o "$work/empty_cxx" "$work/empty.cpp" -Wl,--no-as-needed -lstdc++
libs=()
if command -v readelf >/dev/null; then
    while read -r lib; do libs+=("-l:$lib"); done < <(readelf -d "$bin" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p')
fi
"$cxx" -O2 -o "$work/empty_linked" "$work/empty.cpp" -Wl,--no-as-needed "${libs[@]}"

# Median wall time in microseconds of `runs` runs of the command.
median_us() {
    local times=() start end
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

"$bin" --headless --keys-file "$work/many.keys"  # warms the caches, and fails loudly if broken
keys_us=$(median_us "$bin" --headless --keys-file "$work/many.keys")
start_us=$(median_us "$bin" --headless --keys-file "$work/none.keys")
empty_us=$(median_us "$work/empty")
linked_us=$(median_us "$work/empty_linked")

status=0
awk -v us="$keys_us" 'BEGIN { printf "100,000 rotation keys, headless: %.1f ms (limit 1000 ms, ratio %.3f)\n", us / 1000, us / 1e6 }'
awk -v s="$start_us" -v e="$empty_us" 'BEGIN {
    printf "start-up to the first picture: %.2f ms; empty C++ program: %.2f ms; ratio %.2f (limit 5)\n",
        s / 1000, e / 1000, s / e }'
awk -v l="$linked_us" -v n="${#libs[@]}" 'BEGIN {
    printf "  (an empty program linked with the same %d libraries: %.2f ms)\n", n, l / 1000 }'
[ "$keys_us" -lt 1000000 ] || status=1
[ "$start_us" -lt $((5 * empty_us)) ] || status=1
if command -v valgrind >/dev/null; then
    instructions() {
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" -q "$@" >/dev/null
        awk '/^summary:/ { print $2 }' "$work/cg.out"
    }
    start_ir=$(instructions "$bin" --headless --keys-file "$work/none.keys")
    empty_ir=$(instructions "$work/empty_cxx")
    awk -v s="$start_ir" -v e="$empty_ir" 'BEGIN {
        printf "start-up to the first picture: %d instructions; empty C++ program: %d; ratio %.2f (limit 1.4)\n",
            s, e, s / e }'
    [ $((10 * start_ir)) -le $((14 * empty_ir)) ] || status=1
fi
exit $status
