#!/usr/bin/env bash
# Peak resident memory of the real program where input or output could make it grow: endless
# and oversized key files, a long trace, a long GIF, an endless line (zeros or random bytes) at
# the wait for Enter, endless, huge and FIFO settings files, a tight address-space limit, a key
# file and a settings file at their size limits, and a million keys with all three outputs. Each figure is the kernel's peak (/usr/bin/time's %M); fails when one is over 64 MB
# or a run ends with another exit code than expected.
# Usage: bench/memory.sh [BUILD_DIR (build/viewer, as the viewer preset makes it)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/viewer}
bin=$(realpath "$build/src/hypercube" 2>/dev/null || true)
[ -x "$bin" ] || { echo "no $build/src/hypercube: build first (cmake --build $build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
limit_kib=$((64 * 1000))  # 64 MB
# shellcheck source=../tests/e2e/common.sh
. tests/e2e/common.sh
make_work
cd "$work"

# keys of a long recording: X, 200 turns, X, then N play backs
recording() { printf 'X'; head -c 200 /dev/zero | tr '\0' 1; printf 'X'; head -c "$1" /dev/zero | tr '\0' C; }
recording 100000 > trace.keys
recording 3000 > gif.keys
head -c 200000000 /dev/zero | tr '\0' 1 > 200mb.keys
{ head -c $((8 * 1024 * 1024)) /dev/zero | tr '\0' 1; printf '\n'; } > limit.keys
# settings files: 100 MB of one good line, one 100 MB value, and one at the 64 KiB limit
yes 'scale = 3' | head -c 100000000 > lines.ini || true  # yes ends by SIGPIPE
{ printf 'palette = '; head -c 100000000 /dev/zero | tr '\0' g; } > value.ini
{ printf 'scale = 3\n'; yes '; a comment of the kind a file at its limit holds' | head -c 65526 || true; } > limit.ini
mkfifo fifo.ini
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
measure "14 ulimit -v 7500, all three outputs" 4 bash -c "ulimit -v 7500; exec $bin --headless --keys 1111 --screenshot out.png --trace out.txt --gif out.gif"
# Random bytes hold a line end soon: the wait ends, the failed start is exit 1.
measure "13 --adapter none < /dev/urandom" 1 bash -c "exec $bin --headless --adapter none < /dev/urandom"
measure "3 --config /dev/zero" 2 "$bin" --headless --config /dev/zero --keys 1
measure "3 --config /dev/urandom" 2 "$bin" --headless --config /dev/urandom --keys 1
measure "3 --config a FIFO" 2 "$bin" --headless --config fifo.ini --keys 1
measure "3 --config 100 MB of scale = 3" 2 "$bin" --headless --config lines.ini --keys 1
measure "3 --config one 100 MB value" 2 "$bin" --headless --config value.ini --keys 1
measure "a settings file at the limit (64 KiB)" 0 "$bin" --headless --config limit.ini --keys 1
measure "a key file at the limit (8 MiB and a line end)" 1 "$bin" --headless --adapter none --keys-file limit.keys
measure "1000000 keys, all three outputs" 0 "$bin" --headless --keys-file million.keys --screenshot out.png --trace out.txt --gif out.gif
exit $failed
