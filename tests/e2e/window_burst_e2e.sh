#!/usr/bin/env bash
# Keys typed in a burst under a virtual X server, faster than the window draws: presses and
# releases arrive while it paints and hands X its picture, and no event follows the last one.
# Every key must still reach the picture X shows (captured with ImageMagick's import, which
# sends the window nothing), and Escape must end the run with code 0: the window's wait for
# X's events may leave none unseen in the queues it reads them through.
# Then the same for one key the window reads while it waits for the server's answer to a
# request of its own (window_wait_check).
# Usage: window_burst_e2e.sh path/to/hypercube path/to/window_picture_check
#        path/to/window_wait_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")
wait_check=$(realpath "$3")

# Two full rounds of turns in every plane, both ways.
keys=(1 2 3 4 5 6 q w e r t y 1 2 3 4 5 6 q w e r t y)

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import || exit 1
make_work

start_xvfb 1280x1024 "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display"
own_settings

"$bin" --headless --keys "$(printf %s "${keys[@]}")" --screenshot "$work/expected.png"
: >"$work/none.keys"
"$bin" --headless --keys-file "$work/none.keys" --screenshot "$work/start.png"

(cd "$work" && exec "$bin" 2>"$work/app.log") &
app_pid=$!
window=$(window_named '^hypercube$') || fail "no window appeared"
xdotool windowfocus --sync "$window"
# The first picture is up before the burst, so the keys meet a window at work.
wait_for "$patience" shows "$window" "$work/start.png" sharp ||
    { cat "$work/faults" >&2; fail "the window never showed its first picture"; }

xdotool key --delay 0 "${keys[@]}"

# A key left unseen in a queue never shows, however long we look.
wait_for "$patience" shows "$window" "$work/expected.png" sharp ||
    { cat "$work/faults" >&2; fail "the picture never showed all ${#keys[@]} keys"; }

xdotool key Escape
code=0
wait "$app_pid" || code=$?
app_pid=
[ "$code" -eq 0 ] || fail "exit code $code after Escape"

code=0
"$wait_check" >"$work/wait.log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$work/wait.log" >&2; fail "window_wait_check ended with $code"; }
echo "$me: passed (${#keys[@]} keys in one burst; $(cat "$work/wait.log"))"
