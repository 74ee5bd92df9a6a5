#!/usr/bin/env bash
# The window on X11 (a virtual X server) beside the window on pure Wayland (sway's headless
# output, no XWayland), on the same 1280x1024 display: peak resident memory, threads, and the
# processor time of one picture, from a play back of 200 recorded frames (a run with the play
# back less the same run without it, over 200). Sway refuses root: run it as a plain user.
# Usage: bench/window_wayland.sh [path/to/hypercube]   (default build/viewer/src/hypercube)
set -euo pipefail
bin=$(realpath "${1:-build/viewer/src/hypercube}")
# shellcheck source=../tests/e2e/common.sh
. "$(dirname "$0")/../tests/e2e/common.sh"
need_tools Xvfb sway swaymsg || exit 2
[ "$(id -u)" -ne 0 ] || { echo "$me: sway refuses root; run as a plain user (runuser -u nobody)" >&2; exit 2; }
make_work
own_settings
frames=200
record="X<1*$frames>X"

# run_idle ARGS...: the program's processor time (ns) once it has gone idle, its peak memory
# (kB) and threads then, in $work/last.
run_idle() {
    (cd "$work" && exec "$bin" --playback-fps 200 "$@" 2>/dev/null) &
    app_pid=$!
    local last=-1 now
    sleep 1
    # Idle: no processor time for half a second.
    while now=$(cut -d' ' -f1 "/proc/$app_pid/schedstat"); [ "$now" != "$last" ]; do
        last=$now
        sleep 0.5
    done
    peak_kb=$(awk '/VmHWM/{print $2}' "/proc/$app_pid/status")
    threads=$(ls "/proc/$app_pid/task" | wc -l)
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    echo "$now $peak_kb $threads" >"$work/last"
}
measure() {  # measure NAME
    local without with peak_kb threads
    run_idle --keys "$record"
    read -r without _ _ <"$work/last"
    run_idle --keys "${record}C"
    read -r with peak_kb threads <"$work/last"
    echo "$1: peak ${peak_kb} kB, $threads threads, $(((with - without) / frames / 1000)) us a picture"
}

start_xvfb 1280x1024 "$work" || fail "Xvfb did not start"
DISPLAY="$xvfb_display" WAYLAND_DISPLAY= measure x11
stop_xvfb

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'output HEADLESS-1 resolution 1280x1024\nxwayland disable\n' >"$work/sway.conf"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
more_pids+=($!)
socket() { ls "$XDG_RUNTIME_DIR"/wayland-? 2>/dev/null | head -n1 | grep .; }
wait_for "$patience" socket >/dev/null || { cat "$work/sway.log" >&2; fail "sway did not start"; }
DISPLAY= WAYLAND_DISPLAY=$(basename "$(socket)") measure wayland
