#!/usr/bin/env bash
# The window at rest and at work, under a virtual X server:
#  - processor time over 5 s of waiting for a key in the main loop, and 5 s in the about box's
#    poll (all threads, from /proc/PID/task/*/schedstat, in nanoseconds);
#  - the time from a key reaching the window to its picture being presented, as the window
#    logs it with HYPERCUBE_LATENCY_LOG set (median and worst), for two patterns of keys:
#    200 random rotation keys (bench/keys.sh random, the user's case), from varied positions
#    (60 random keys typed first, not timed), and 40 keys 1 to 6 in turn from the start
#    position (the pattern this bench first had; the figure is a flat rectangle there).
# Usage: bench/window_idle.sh [path/to/hypercube]   (default build/viewer/src/hypercube)
set -euo pipefail
bin=$(realpath "${1:-build/viewer/src/hypercube}")
# shellcheck source=../tests/e2e/common.sh
. "$(dirname "$0")/../tests/e2e/common.sh"
need_tools Xvfb xdotool || exit 2
make_work

start_xvfb 1280x1024 "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display" HYPERCUBE_LATENCY_LOG=1
own_settings

(cd "$work" && exec "$bin" 2>"$work/log") &
app_pid=$!
window=$(timeout 120 xdotool search --sync --name '^hypercube$' | head -n1)
xdotool windowfocus --sync "$window"
sleep 1

cpu_ns() {  # processor time of every thread of the program so far
    local total=0 t
    for t in /proc/"$app_pid"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$t"))); done
    echo "$total"
}
idle() {  # percent of one core over 5 s
    local a b
    a=$(cpu_ns); sleep 5; b=$(cpu_ns)
    awk -v d=$((b - a)) 'BEGIN { printf "%.3f%% of one core (%.1f ms in 5 s)", d / 5e7, d / 1e6 }'
}

echo "waiting for a key:         $(idle)"
xdotool key v
sleep 0.5
echo "about box, polling a key:  $(idle)"
xdotool key Escape   # closes the box only
sleep 0.5

type_keys() {  # type_keys FILE: one key name a line, each pressed and released, 0.1 s apart
    while read -r key; do
        xdotool key "$key"
        sleep 0.1
    done <"$1"
}
latency() {  # latency WHAT KEYS-FILE: the key to picture times of typing the keys
    local n
    : >"$work/log"
    type_keys "$2"
    sleep 0.5
    grep -ao "[0-9]* us" "$work/log" | cut -d' ' -f1 | sort -n >"$work/lat"
    n=$(wc -l <"$work/lat")
    [ "$n" -gt 0 ] || { echo "no latency lines logged" >&2; exit 1; }
    printf '%-27s median %s us, worst %s us (%s keys)\n' "key to picture, $1:" \
        "$(sed -n "$(((n + 1) / 2))p" "$work/lat")" "$(tail -n1 "$work/lat")" "$n"
}
"$(dirname "$0")/keys.sh" 260 random | fold -w1 >"$work/random.all"
head -n 60 "$work/random.all" >"$work/random.warm"
tail -n +61 "$work/random.all" >"$work/random.keys"
for i in $(seq 40); do echo $(((i % 6) + 1)); done >"$work/start.keys"
type_keys "$work/random.warm"
latency "random keys" "$work/random.keys"
xdotool key z  # back to the start position
sleep 0.5
latency "1 to 6 from the start" "$work/start.keys"
xdotool key Escape
wait "$app_pid" || true
app_pid=
