#!/usr/bin/env bash
# The presenter's own instructions per rotation key at each output size (default 640x480 and
# 3840x2160): hypercube_present_keys under callgrind with 240 keys less with none, over 240,
# for random keys from varied positions (the user's case) and for the six planes in turn
# from the start position.
# Usage: bench/presenter_cost.sh [BUILD_DIR] [SIZE...]   (default build/test, the test preset)
set -euo pipefail
build=${1:-build/test}
shift $(($# < 1 ? $# : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(640x480 3840x2160)
command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 2; }
bin=$(realpath "$build/bench/hypercube_present_keys")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count() {  # count W H N [random]
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" -q "$bin" "$@" >"$work/said"
    awk '/^summary:/ { print $2 }' "$work/cg.out"
}
printf '%-10s %-22s %22s %26s\n' size keys "instructions per key" "output pixels changed a key"
for size in "${sizes[@]}"; do
    w=${size%x*} h=${size#*x}
    for keys in random start; do
        mode=()
        [ "$keys" = random ] && mode=(random)
        none=$(count "$w" "$h" 0 "${mode[@]}")
        many=$(count "$w" "$h" 240 "${mode[@]}")
        printf '%-10s %-22s %22s %26s\n' "$size" "$keys" $(((many - none) / 240)) \
            "$(cut -d' ' -f1 "$work/said")"
    done
done
