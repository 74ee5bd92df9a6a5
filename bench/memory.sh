#!/usr/bin/env bash
# Peak resident memory of the real program where input or output could make it grow: endless
# and oversized key files, a long trace, a long GIF, an endless line at the wait for Enter, a
# tight address-space limit, a key file at the size limit, and a million keys with all three
# outputs. Each figure is the kernel's peak (/usr/bin/time's %M); fails when one is over 64 MB
# or a run ends with another exit code than expected.
# Usage: bench/memory.sh [BUILD_DIR (build/viewer, as the viewer preset makes it)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/viewer}
bin=$(realpath "$build/src/hypercube" 2>/dev/null || true)
[ -x "$bin" ] || { echo "no $build/src/hypercube: build first (cmake --build $build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
limit_kib=$((64 * 1000))  # 64 MB
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# keys of a long recording: X, 200 turns, X, then N play backs
recording() { printf 'X'; head -c 200 /dev/zero | tr '\0' 1; printf 'X'; head -c "$1" /dev/zero | tr '\0' C; }
recording 100000 > trace.keys
recording 3000 > gif.keys
head -c 200000000 /dev/zero | tr '\0' 1 > 200mb.keys
head -c $((8 * 1024 * 1024)) /dev/zero | tr '\0' 1 > limit.keys
# a million keys of every rotation, resets and a recording now and then
python3 - <<'PY' > million.keys
import random
random.seed(1)
keys = "123456qwertyZ"
out = []
for i in range(1000000):
    out.append("X" if i % 5000 == 0 else random.choice(keys))
print("".join(out), end="")
PY

failed=0
printf '%-44s %6s %12s %10s\n' "run" "exit" "peak KiB" "seconds"
measure() {  # name, expected exit code, command...
    local name=$1 want=$2
    shift 2
    local code=0
    /usr/bin/time -o time.txt -f "%M %e" "$@" >/dev/null 2>err.txt </dev/null || code=$?
    # A run ended by timeout: time reports it and our own exit code is timeout's.
    read -r peak seconds < <(grep -E '^[0-9]+ [0-9.]+$' time.txt | tail -1)
    printf '%-44s %6s %12s %10s\n' "$name" "$code" "$peak" "$seconds"
    if [ "$code" != "$want" ]; then echo "  expected exit $want: $(head -c 300 err.txt)"; failed=1; fi
    if [ "$peak" -gt "$limit_kib" ]; then echo "  over 64 MB"; failed=1; fi
    rm -f out.* time.txt
}

measure "10 --keys-file /dev/zero" 2 "$bin" --headless --keys-file /dev/zero
measure "10 a 200 MB key file" 2 "$bin" --headless --keys-file 200mb.keys
measure "11 X, 200 turns, X, 100000 C, --trace" 0 "$bin" --headless --keys-file trace.keys --trace out.txt
measure "12 X, 200 turns, X, 3000 C, --gif" 0 "$bin" --headless --keys-file gif.keys --gif out.gif
measure "13 --adapter none < /dev/zero (5 s)" 124 timeout 5 bash -c "exec $bin --headless --adapter none < /dev/zero"
measure "14 ulimit -v 7500, all three outputs" 3 bash -c "ulimit -v 7500; exec $bin --headless --keys 1111 --screenshot out.png --trace out.txt --gif out.gif"
measure "a key file at the limit (8 MiB)" 1 "$bin" --headless --adapter none --keys-file limit.keys
measure "1000000 keys, all three outputs" 0 "$bin" --headless --keys-file million.keys --screenshot out.png --trace out.txt --gif out.gif
exit $failed
