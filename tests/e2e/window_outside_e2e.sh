#!/usr/bin/env bash
# Outside hands end a window run under a virtual X server: another client destroying the window
# (xdotool windowclose), killing our connection (windowkill), or SIGHUP. Each run leaves its GIF
# and screenshot complete, says why in one line, and ends with its exit code; also while a long
# key script runs, when nothing waits on X and the end must still come at once.
# Usage: window_outside_e2e.sh path/to/hypercube path/to/window_picture_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import compare convert identify || exit 1
make_work

own_settings
# The picture after each key, as a headless run shows it.
keys=(1 2 3)
for n in 1 2 3; do
    "$bin" --headless --keys "$(printf %s "${keys[@]:0:n}")" --screenshot "$work/after-$n.png"
done

# what ends the run, its exit code, the line it says
cases=(
    "windowclose 0 the window was closed by another program"
    "windowkill 0 the connection to the X server was lost"
    "hup 129 ended by SIGHUP"
)
for row in "${cases[@]}"; do
    read -r how want line <<<"$row"
    out="$work/$how"
    mkdir "$out"
    # A display of its own for each case: windowkill leaves nothing of the client behind.
    start_xvfb 1024x768 "$out" || fail "Xvfb did not start"
    export DISPLAY="$xvfb_display"
    (cd "$out" && exec "$bin" --gif a.gif --screenshot a.png 2>"$out/app.log") &
    app_pid=$!
    window=$(window_named '^hypercube$') || fail "$how: no window appeared"
    xdotool windowfocus --sync "$window"
    for n in 1 2 3; do
        xdotool key --clearmodifiers "${keys[n - 1]}"
        wait_for "$patience" shows "$window" "$work/after-$n.png" sharp ||
            { cat "$work/faults" >&2; fail "$how: key ${keys[n - 1]} showed no picture"; }
    done
    if [ "$how" = hup ]; then kill -HUP "$app_pid"; else xdotool "$how" "$window"; fi
    code=0
    timeout "$patience" tail --pid="$app_pid" -f /dev/null || fail "$how: the program did not end"
    wait "$app_pid" || code=$?
    app_pid=
    [ "$code" -eq "$want" ] || { cat "$out/app.log" >&2; fail "$how: exit code $code, not $want"; }
    [ "$(cat "$out/app.log")" = "hypercube: $line" ] ||
        { cat "$out/app.log" >&2; fail "$how: stderr is not the one line \"hypercube: $line\""; }
    # Both files whole: the screenshot is the picture after the keys, the GIF decodes without
    # a warning and its last picture is the same one.
    [ -s "$out/a.png" ] || fail "$how: no screenshot"
    differ=$(compare -metric AE "$out/a.png" "$work/after-3.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "$how: the screenshot differs from the keys' picture in $differ pixels"
    [ -s "$out/a.gif" ] || fail "$how: no GIF"
    frames=$(identify -regard-warnings "$out/a.gif" | wc -l) || fail "$how: the GIF does not decode"
    [ "$frames" -ge 2 ] || fail "$how: the GIF holds $frames pictures"
    convert "$out/a.gif" -coalesce "$out/frame-%d.png"
    differ=$(compare -metric AE "$out/frame-$((frames - 1)).png" "$work/after-3.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "$how: the GIF's last picture differs in $differ pixels"
    [ -z "$(find "$out" -name '.hypercube-*')" ] || fail "$how: a temporary file was left"
    echo "window_outside_e2e: $how: exit $code, files complete"
done
# A long key script: its keys are read without a wait. The reference is the same script run
# headless here; the window closed (or its connection killed) as it starts must end in a small
# part of that time, not when the script is used up, and keep its files.
long='<1*4000000>'
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }
ended() { ! kill -0 "$app_pid" 2>/dev/null || [[ "$(ps -o stat= -p "$app_pid")" == Z* ]]; }
began=$(now_us)
"$bin" --headless --keys "$long"
script_us=$(($(now_us) - began))
for how in windowclose windowkill; do
    out="$work/script-$how"
    mkdir "$out"
    start_xvfb 1024x768 "$out" || fail "Xvfb did not start"
    export DISPLAY="$xvfb_display"
    (cd "$out" && exec "$bin" --keys "$long" --gif a.gif --screenshot a.png 2>"$out/app.log") &
    app_pid=$!
    window=$(window_named '^hypercube$') || fail "$how mid-script: no window appeared"
    began=$(now_us)
    xdotool "$how" "$window"
    wait_for "$patience" ended || fail "$how mid-script: the program did not end"
    took_us=$(($(now_us) - began))
    code=0
    wait "$app_pid" || code=$?
    app_pid=
    [ "$code" -eq 0 ] || { cat "$out/app.log" >&2; fail "$how mid-script: exit code $code, not 0"; }
    [ $((took_us * 4)) -lt "$script_us" ] ||
        fail "$how mid-script: ended ${took_us} us after, the script headless takes ${script_us} us"
    grep -q "^hypercube: the" "$out/app.log" || { cat "$out/app.log" >&2; fail "$how mid-script: no line said why"; }
    identify -regard-warnings "$out/a.png" >/dev/null || fail "$how mid-script: the screenshot is not whole"
    identify -regard-warnings "$out/a.gif" >/dev/null || fail "$how mid-script: the GIF is not whole"
    [ -z "$(find "$out" -name '.hypercube-*')" ] || fail "$how mid-script: a temporary file was left"
    echo "window_outside_e2e: $how mid-script: exit 0 after ${took_us} us (script ${script_us} us), files complete"
done
echo "window_outside_e2e: passed"
