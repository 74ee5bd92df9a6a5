# shellcheck shell=bash
# Sourced by the window's end-to-end tests and by the benchmarks: the set-up each of them needs.
#
#   need_tools TOOL...       fails, naming the first TOOL not on PATH
#   make_work                a private folder, $work; at exit (or on INT, TERM, HUP) the
#                            program in $app_pid, every pid in more_pids and every Xvfb started
#                            here are ended and the folder is removed
#   own_settings             no settings file or remembered window of the user's (each run
#                            opens as a first one), and no sound device
#   fail MESSAGE...          says MESSAGE after the script's name, then $work/app.log if any,
#                            and exits 1
#   wait_for SECONDS CMD...  runs CMD until it succeeds; fails once SECONDS (whole) have passed
#   start_xvfb SIZE DIR      a virtual X server of our own (below); stop_xvfb ends them all
#   window_named REGEX       the id of the first window so named, once there is one
#   shows WINDOW PNG SCALING whether WINDOW (an id, or root) shows the headless screenshot PNG
#                            as the window presents it, by $check (window_picture_check);
#                            leaves the capture in $work/shown.png and the faults in
#                            $work/faults
#
# Waits are for a condition, never for a fixed time: a machine with every core busy can take
# many seconds for what takes milliseconds on an idle one, so every wait gets $patience, which
# only a hang exhausts.
patience=60
me=$(basename "$0" .sh)

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$me: $tool is missing" >&2; return 1; }
    done
}

work=
app_pid=
more_pids=()
make_work() {
    work=$(mktemp -d)
    trap end_work EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
end_work() {
    local p
    for p in "$app_pid" "${more_pids[@]}"; do
        [ -n "$p" ] && kill "$p" 2>/dev/null || true
    done
    stop_xvfb
    [ -n "$work" ] && rm -rf "$work"
}

own_settings() {
    export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
}

fail() {
    echo "$me: $*" >&2
    [ -s "$work/app.log" ] && cat "$work/app.log" >&2
    exit 1
}

wait_for() {
    local deadline=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
    shift
    until "$@"; do
        [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# start_xvfb WIDTHxHEIGHT DIR starts one (Xvfb picks a free display number and writes it to
# fd 3 once it takes clients), logs to DIR/xvfb.log and leaves ":N" in $xvfb_display; it fails
# if none came up, with the server's log.
xvfb_pids=()
xvfb_display=
start_xvfb() {
    local file=$2/display.$1
    exec 3>"$file"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$2/xvfb.log" 2>&1 &
    xvfb_pids+=($!)
    exec 3>&-
    wait_for "$patience" display_written "$file" || { cat "$2/xvfb.log" >&2; return 1; }
    xvfb_display=":$(head -n1 "$file")"
}
display_written() {
    # The whole line, newline included: a number cut short names another display.
    [ -s "$1" ] && [ -z "$(tail -c1 "$1")" ] && [[ "$(head -n1 "$1")" =~ ^[0-9]+$ ]]
}
stop_xvfb() {
    local p
    for p in "${xvfb_pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
    xvfb_pids=()
}

window_named() {
    timeout "$patience" xdotool search --sync --name "$1" | head -n1 | grep .
}
shows() {
    import -window "$1" "$work/shown.png" 2>"$work/faults" &&
        "$check" "$2" "$work/shown.png" "$3" >"$work/faults" 2>&1
}
