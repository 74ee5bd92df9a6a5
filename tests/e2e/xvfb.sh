# shellcheck shell=bash
# Sourced by the window's tests and benchmarks: virtual X servers of the script's own.
# start_xvfb WIDTHxHEIGHT DIR starts one (Xvfb picks a free display number and writes it to
# fd 3 once it takes clients), logs to DIR/xvfb.log and leaves ":N" in $xvfb_display; it fails
# if none came up. The waits here and in the scripts guard against a hang, not a slow machine:
# with every core busy a start can take many seconds, so they are generous.
# stop_xvfb ends every one started, for the script's cleanup.
xvfb_pids=()
xvfb_display=
start_xvfb() {
    local file=$2/display.$1
    exec 3>"$file"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$2/xvfb.log" 2>&1 &
    xvfb_pids+=($!)
    exec 3>&-
    local number=
    for _ in $(seq 600); do
        # The whole line, newline included: a number cut short names another display.
        [ -s "$file" ] && [ -z "$(tail -c1 "$file")" ] && number=$(head -n1 "$file")
        [[ "$number" =~ ^[0-9]+$ ]] && break
        sleep 0.1
    done
    [[ "$number" =~ ^[0-9]+$ ]] || return 1
    xvfb_display=":$number"
}
stop_xvfb() {
    local p
    for p in "${xvfb_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
