#!/usr/bin/env bash
# What the real window presents, captured from a virtual X server with ImageMagick's import,
# held against a headless screenshot of the same keys and against the presenter's picture for
# the window's size: in both layouts, sharp and integer scaling, at window sizes below, at and
# above the screen's own width, whole and fractional, and after keys typed into the window.
# Then the window's icon, and the window a small display opens by default.
# Usage: window_picture_e2e.sh path/to/hypercube path/to/window_picture_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")

# Turns in every plane, then the about box: the panel's texts, the box's and the figure.
script='1234qwer56tyv'
sizes=(500x375 800x600 1000x750 1333x1000)

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import xprop || exit 1
make_work

start_x() {  # start_x WIDTHxHEIGHT: a display of our own, made the one in use
    start_xvfb "$1" "$work" || fail "Xvfb did not start"
    export DISPLAY="$xvfb_display"
}
own_settings

start_window() {  # start_window ARGS...: the window's id in $window
    (cd "$work" && exec "$bin" "$@" 2>>"$work/app.log") &
    app_pid=$!
    window=$(window_named '^hypercube( - |$)') || fail "no window appeared"
}

sized_and_shows() {  # sized_and_shows WIDTH HEIGHT PNG SCALING: at that size, the picture
    local w h
    read -r w h < <(xdotool getwindowgeometry --shell "$window" |
        awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
    [ "$w $h" = "$1 $2" ] && shows "$window" "$3" "$4"
}

stop_window() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

start_x 1600x1200
failed=0

# The window carries its icon, the installed one's picture: 48 x 48, not blank (xprop draws it).
start_window
xprop -id "$window" _NET_WM_ICON >"$work/icon"
drawn=$(sed 1d "$work/icon" | grep -c '[^[:space:]]' || true)
if grep -q 'Icon (48 x 48)' "$work/icon" && [ "$drawn" -gt 20 ]; then
    echo "window_picture_e2e: icon 48 x 48, $drawn rows drawn"
else
    echo "window_picture_e2e: no window icon:" >&2
    head -3 "$work/icon" >&2
    failed=1
fi
stop_window

# Keys typed into the sized window after: the picture X shows then is made of the changed
# spans alone, and must still be the presenter's whole picture.
more=(2 w 3)
for adapter in cga hercules; do
    "$bin" --headless --adapter "$adapter" --keys "$script" --screenshot "$work/$adapter.png"
    "$bin" --headless --adapter "$adapter" --keys "$script$(printf %s "${more[@]}")" \
        --screenshot "$work/$adapter-more.png"
    for scaling in sharp integer; do
        start_window --adapter "$adapter" --scaling "$scaling" --keys "$script"
        for size in "${sizes[@]}"; do
            # All of it on the display, or the capture has holes.
            xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
            # The typed keys and the new size take a moment (many on a busy machine): look
            # again until the picture is right.
            if wait_for "$patience" sized_and_shows "${size%x*}" "${size#*x}" "$work/$adapter.png" "$scaling"; then
                echo "window_picture_e2e: $adapter $scaling $size: as the screen"
            else
                echo "window_picture_e2e: $adapter $scaling $size: FAILED" >&2
                cat "$work/faults" >&2
                failed=1
            fi
        done
        # Leave the about box, then turn: each picture reaches X as its changed spans only.
        xdotool windowfocus --sync "$window"
        for key in "${more[@]}"; do
            xdotool key --clearmodifiers "$key"
            sleep 0.1
        done
        if wait_for "$patience" shows "$window" "$work/$adapter-more.png" "$scaling"; then
            echo "window_picture_e2e: $adapter $scaling keys typed after: as the screen"
        else
            echo "window_picture_e2e: $adapter $scaling keys typed after: FAILED" >&2
            cat "$work/faults" >&2
            failed=1
        fi
        stop_window
    done
done

# An 800 x 600 display: the default window shows every column at least once, and fits.
start_x 800x600
: >"$work/none.keys"
for adapter in cga hercules; do
    "$bin" --headless --adapter "$adapter" --keys-file "$work/none.keys" \
        --screenshot "$work/$adapter-start.png"
    start_window --adapter "$adapter"
    # Sized for good once its first picture is up.
    if ! wait_for "$patience" shows "$window" "$work/$adapter-start.png" sharp; then
        echo "window_picture_e2e: $adapter default window on 800x600: no first picture" >&2
        cat "$work/faults" >&2
        failed=1
    fi
    read -r width height < <(xdotool getwindowgeometry --shell "$window" |
        awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
    native=$([ "$adapter" = cga ] && echo 640 || echo 720)
    if [ "$width" -lt "$native" ] || [ "$height" -lt $((native * 3 / 4)) ] || [ "$height" -gt 600 ]; then
        echo "window_picture_e2e: $adapter default window on 800x600 is ${width}x${height}" >&2
        failed=1
    else
        echo "window_picture_e2e: $adapter default window on 800x600: ${width}x${height}"
    fi
    stop_window
done

[ "$failed" -eq 0 ] || exit 1
echo "window_picture_e2e: passed"
