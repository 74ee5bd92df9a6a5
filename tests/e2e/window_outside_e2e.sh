#!/usr/bin/env bash
# Outside hands end a window run under a virtual X server: another client destroying the window
# (xdotool windowclose), killing our connection (windowkill), or SIGHUP. Each run leaves its GIF
# and screenshot complete, says why in one line, and ends with its exit code.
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
echo "window_outside_e2e: passed"
