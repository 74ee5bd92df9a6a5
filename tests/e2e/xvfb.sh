# shellcheck shell=bash
# Sourced by the window's tests and benchmarks: virtual X servers of the script's own.
# start_xvfb WIDTHxHEIGHT DIR starts one (Xvfb picks a free display number and writes it to
# fd 3), logs to DIR/xvfb.log and leaves ":N" in $xvfb_display; it fails if none came up.
# stop_xvfb ends every one started, for the script's cleanup.
xvfb_pids=()
xvfb_display=
start_xvfb() {
    local file=$2/display.$1
    exec 3>"$file"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$2/xvfb.log" 2>&1 &
    xvfb_pids+=($!)
    exec 3>&-
    for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.1; done
    [ -s "$file" ] || return 1
    xvfb_display=":$(head -n1 "$file")"
}
stop_xvfb() {
    local p
    for p in "${xvfb_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
