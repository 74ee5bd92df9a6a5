#!/usr/bin/env bash
# Instructions per rotation key under callgrind: a headless run of N rotation keys minus a run
# of none, divided by N, for keys held (runs of one key) and for random keys (the user's case). Start-up and the end cancel out; what is left is the key loop's work
# for one key: read it, erase, rotate, draw. Then the same for a key while recording (X, then
# 150 keys, minus X alone), which also stores the view and redraws the frame counter: it must
# cost less than twice a plain key of the same 150. Last, a random key with --gif beside one
# without: N and 2N random keys each, the difference over N, so start-up, the first (whole)
# frame and the end cancel out; what is left is the capture's frame of a key (the changed
# rectangle, its LZW, the file's bytes). The target is 3 x; the run fails above 5 x.
# Usage: bench/callgrind.sh [BUILD_DIR] [N]   (default: build/test, the test preset, 2000 keys)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/test}
n=${2:-2000}
limit=30000
gif_limit=5
# Few enough that the default pool holds every frame, so the recording never stops.
recorded_keys=150
bin=$build/src/hypercube
[ -x "$bin" ] || { echo "no $bin: build it first (cmake --build $build)" >&2; exit 2; }
# shellcheck source=../tests/e2e/common.sh
. "$here/../tests/e2e/common.sh"
need_tools valgrind || exit 2
make_work
: >"$work/none.keys"
"$here/keys.sh" "$n" >"$work/many.keys"
"$here/keys.sh" "$n" random >"$work/random.keys"
"$here/keys.sh" $(( 2 * n )) random >"$work/random2.keys"
"$here/keys.sh" "$recorded_keys" >"$work/some.keys"
printf 'X' >"$work/record.keys"
{ printf 'X'; cat "$work/some.keys"; } >"$work/recorded.keys"

instructions() {  # the instructions a headless run of the key file (and options) executes
    valgrind --tool=callgrind --callgrind-out-file="$work/out" -q \
        "$bin" --headless --keys-file "$@" >/dev/null
    awk '/^summary:/ { print $2 }' "$work/out"
}

base=$(instructions "$work/none.keys")
many=$(instructions "$work/many.keys")
per_key=$(( (many - base) / n ))
echo "instructions: $base with no key, $many with $n rotation keys"
echo "instructions per rotation key: $per_key (limit $limit), keys held"
random_key=$(( ($(instructions "$work/random.keys") - base) / n ))
echo "instructions per rotation key: $random_key (limit $limit), random keys"

plain=$(( ($(instructions "$work/some.keys") - base) / recorded_keys ))
recorded=$(( ($(instructions "$work/recorded.keys") - $(instructions "$work/record.keys")) \
    / recorded_keys ))
echo "instructions per rotation key while recording: $recorded, beside $plain for the same" \
    "$recorded_keys keys not recorded (limit twice that: $(( 2 * plain )))"

plain_random=$(( ($(instructions "$work/random2.keys") - $(instructions "$work/random.keys")) / n ))
gif_random=$(( ($(instructions "$work/random2.keys" --gif "$work/out.gif") \
    - $(instructions "$work/random.keys" --gif "$work/out.gif")) / n ))
gif_ratio=$(awk -v g="$gif_random" -v p="$plain_random" 'BEGIN { printf "%.2f", g / p }')
echo "instructions per random rotation key with --gif: $gif_random, beside $plain_random" \
    "without: $gif_ratio x (target 3, limit $gif_limit)"
[ "$per_key" -lt "$limit" ] && [ "$random_key" -lt "$limit" ] && [ "$recorded" -lt $(( 2 * plain )) ] &&
    [ "$gif_random" -lt $(( gif_limit * plain_random )) ]
