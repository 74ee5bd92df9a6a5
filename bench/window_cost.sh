#!/usr/bin/env bash
# What one rotation key costs the window at each window size (WIDTHxHEIGHT, the window resized
# to it) or --scale (a bare number), under a virtual X server, for two patterns of keys:
#  - random: the user's case, any of the twelve rotation keys after any other (bench/keys.sh
#    random, a fixed seed), from varied positions: the same 60 random keys are typed first,
#    outside the count, so the figure starts far from the start position;
#  - start: the pattern this bench first had, keys 1 to 6 in turn from the start position,
#    which flatters (the figure is a flat rectangle there).
# For each pattern and size:
#  - instructions (callgrind, every thread of the process, zeroed before the typing and dumped
#    after it): a run with N keys typed one at a time minus one that rests as long, over N;
#    beside it the pictures handed to X and the looks at X's queue (SDL_PumpEvents) per key,
#    counted from the same dumps;
#  - processor time (all threads, /proc/PID/task/*/schedstat) the same way, without valgrind;
#  - with strace installed, the reads that find nothing (read or recvmsg failing, every
#    thread; in a window at work, Xlib's looks at an empty connection), the same way.
# Each key is pressed, then released once the window is back asleep in its wait (the main
# thread in poll on its two descriptors, having run since), and the next comes once it sleeps
# again: every key takes one path, its press, its picture and its release apart, as when a
# user types, whatever the machine's load. Typing press and release together made the count
# depend on whether the release came before or after the picture. The key's own work (the
# headless figure of bench/callgrind.sh) is measured too, so the window's share can be read
# beside it.
# Usage: bench/window_cost.sh [path/to/hypercube] [N] [SIZE...]
#   (default build/test/src/hypercube, the test preset, 200 keys, sizes 640x480 and 3840x2160;
#   PATTERNS="random start" by default, either alone to run one)
set -euo pipefail
bin=$(realpath "${1:-build/test/src/hypercube}")
n=${2:-200}
warm=60  # random keys typed before the counted ones, to leave the start position
read -r -a patterns <<<"${PATTERNS:-random start}"
for pattern in "${patterns[@]}"; do
    case "$pattern" in random | start) ;; *) echo "PATTERNS: random or start, not $pattern" >&2; exit 2 ;; esac
done
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(640x480 3840x2160)
# shellcheck source=../tests/e2e/common.sh
. "$(dirname "$0")/../tests/e2e/common.sh"
need_tools Xvfb xdotool valgrind || exit 2
make_work
# The keys of each pattern, one xdotool key name a line: the warm-up, then the counted ones.
"$(dirname "$0")/keys.sh" $((warm + n)) random | fold -w1 >"$work/random.all"
head -n "$warm" "$work/random.all" >"$work/random.warm"
tail -n +$((warm + 1)) "$work/random.all" >"$work/random.keys"
: >"$work/start.warm"
for i in $(seq "$n"); do echo $(((i % 6) + 1)); done >"$work/start.keys"

# Large enough for every size asked for (scale N of the 640 x 200 mode is 267N x 200N).
display_w=2200 display_h=1700
for size in "${sizes[@]}"; do
    if [[ $size == *x* ]]; then w=${size%x*} h=${size#*x}; else w=$((size * 800 / 3)) h=$((size * 200)); fi
    display_w=$((w + 64 > display_w ? w + 64 : display_w))
    display_h=$((h + 64 > display_h ? h + 64 : display_h))
done
start_xvfb "${display_w}x${display_h}" "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display"
own_settings

cpu_ns() {  # processor time of every thread of the program so far
    local total=0 t
    for t in /proc/"$app_pid"/task/*/schedstat; do
        total=$((total + $(cut -d' ' -f1 "$t" 2>/dev/null || echo 0)))
    done
    echo "$total"
}

# Whether the program's main thread has run since it had run COUNT times and now sleeps in
# the window's own wait: poll (system call 7) on two descriptors, the X connection and the
# wake-up. Xlib's wait for an answer polls one.
asleep_since() {
    local count=$1 call nfds
    [ "$(awk '{ print $3 }' /proc/"$app_pid"/schedstat)" -gt "$count" ] || return 1
    read -r call _ nfds _ </proc/"$app_pid"/syscall || return 1
    [ "$call" = 7 ] && [ "$nfds" = 0x2 ]
}
settle() {  # settle XDOTOOL-ARGS...: types, then waits for the window to sleep again
    local count deadline=$((${EPOCHREALTIME//[!0-9]/} + patience * 1000000))
    count=$(awk '{ print $3 }' /proc/"$app_pid"/schedstat)
    xdotool "$@"
    until asleep_since "$count"; do
        [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || fail "the window did not settle"
        sleep 0.01
    done
}

# One window run: start, wait for the window, type the pattern's warm-up keys, then N rotation
# keys of $pattern (or, with KEYS 0, none), each followed by a rest of REST seconds, Escape.
# Prints the processor time of the N keys' stretch in ns; under callgrind the instructions are
# counted over the same stretch only. With $traced set, strace counts the system calls of the
# same stretch into that file.
traced=
run() {  # run KEYS N REST SIZE [valgrind args...]
    local keys=$1 n=$2 rest=$3 size=$4 window a b tracer= key
    local scale=()
    shift 4
    [[ $size == *x* ]] || scale=(--scale "$size")
    (cd "$work" && exec "$@" "$bin" "${scale[@]}" 2>>"$work/log") &
    app_pid=$!
    window=$(timeout 120 xdotool search --sync --name '^hypercube$' | head -n1)
    [[ $size == *x* ]] && xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
    xdotool windowfocus --sync "$window"
    # The pointer hides 2 s after the window opens or it last moved, making its blank cursor
    # the first time (over a million instructions): over before any count, in every run.
    sleep 2.5
    while read -r key; do
        settle keydown "$key"
        settle keyup "$key"
    done <"$work/$pattern.warm"
    sleep "$rest"
    # callgrind takes a command when the program next runs: a Shift press wakes it, in the
    # run with keys and in the one without alike.
    if [ $# -gt 0 ]; then
        callgrind_control -z "$app_pid" >/dev/null
        settle key shift
        sleep "$rest"
    fi
    if [ -n "$traced" ]; then
        strace -f -qq -c -e trace=read,recvmsg -o "$traced" -p "$app_pid" &
        tracer=$!
        sleep 1
    fi
    a=$(cpu_ns)
    while read -r key; do
        if [ "$keys" -gt 0 ]; then
            settle keydown "$key"
            settle keyup "$key"
        fi
        sleep "$rest"
    done <"$work/$pattern.keys"
    b=$(cpu_ns)
    if [ -n "$tracer" ]; then
        kill -INT "$tracer"
        wait "$tracer" || true
    fi
    if [ $# -gt 0 ]; then
        callgrind_control -d "$app_pid" >/dev/null
        settle key shift
        sleep "$rest"
    fi
    xdotool key Escape
    wait "$app_pid" || true
    app_pid=
    echo $((b - a))
}

calls() {  # calls FUNCTION DUMP: how often FUNCTION was called over a callgrind dump
    awk -v f="$1" '
        match($0, /^c?fn=\([0-9]+\)/) {
            id = substr($0, RSTART, RLENGTH); sub(/^c?fn=/, "", id)
            if (length($0) > RLENGTH) name[id] = substr($0, RLENGTH + 2)
            if ($0 ~ /^cfn=/) callee = id
            next
        }
        /^calls=/ && name[callee] == f { split($0, c, /[= ]/); total += c[2] }
        /^(fn|fl|fi|fe)=/ { callee = "" }
        END { print total + 0 }' "$2"
}

instructions() {  # instructions KEYS SIZE: the count, the pictures and the looks
    rm -f "$work"/cg.out*
    run "$1" "$n" 0.3 "$2" valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" -q \
        >/dev/null 2>&1
    echo "$(awk '/^summary:/ { print $2 }' "$work/cg.out.1")" \
        "$(calls SDL_UpdateWindowSurfaceRects "$work/cg.out.1")" \
        "$(calls SDL_PumpEvents "$work/cg.out.1")"
}

# The key's own work, headless, for the same keys after the same warm-up.
headless() {
    valgrind --tool=callgrind --callgrind-out-file="$work/h.out" -q \
        "$bin" --headless --keys-file "$1" >/dev/null
    awk '/^summary:/ { print $2 }' "$work/h.out"
}
own_work() {  # own_work PATTERN: the headless instructions of its N keys, over N
    tr -d '\n' <"$work/$1.warm" >"$work/h.none"
    cat "$work/$1.warm" "$work/$1.keys" | tr -d '\n' >"$work/h.many"
    echo $(( ($(headless "$work/h.many") - $(headless "$work/h.none")) / n ))
}

empty_reads() {  # empty_reads KEYS SIZE: the failed reads of a run's typing
    traced="$work/strace.out"
    run "$1" "$n" 0.3 "$2" >/dev/null
    traced=
    awk '$NF == "read" || $NF == "recvmsg" { if (NF == 6) e += $5 } END { print e + 0 }' \
        "$work/strace.out"
}

per_key() { awk -v a="$1" -v z="$2" -v k="$n" 'BEGIN { printf "%.2f", (a - z) / k }'; }
for pattern in "${patterns[@]}"; do
    own=$(own_work "$pattern")
    echo
    echo "$pattern keys ($n): the key's own work, headless, $own instructions"
    printf '%-10s %22s %11s %19s %15s %18s %20s\n' size "instructions per key" "x own work" \
        "pictures per key" "looks per key" "CPU per key" "empty reads per key"
    for size in "${sizes[@]}"; do
        read -r base base_pictures base_looks <<<"$(instructions 0 "$size")"
        read -r many pictures looks <<<"$(instructions 1 "$size")"
        per=$(((many - base) / n))
        cpu0=$(run 0 "$n" 0.3 "$size")
        cpu=$(run 1 "$n" 0.3 "$size")
        reads=-
        if command -v strace >/dev/null; then
            reads=$(awk -v k="$n" -v a="$(empty_reads 1 "$size")" -v z="$(empty_reads 0 "$size")" \
                'BEGIN { printf "%.1f", (a - z) / k }')
        fi
        printf '%-10s %22s %11s %19s %15s %15s us %20s\n' "$size" "$per" \
            "$(awk -v p="$per" -v o="$own" 'BEGIN { printf "%.1f", p / o }')" \
            "$(per_key "$pictures" "$base_pictures")" "$(per_key "$looks" "$base_looks")" \
            "$(awk -v c="$cpu" -v z="$cpu0" -v k="$n" 'BEGIN { printf "%.0f", (c - z) / k / 1000 }')" \
            "$reads"
    done
done
