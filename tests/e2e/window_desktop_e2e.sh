#!/usr/bin/env bash
# The window on the desktop, under a virtual X server with and without a window manager
# (openbox): --scale 16 on 1024x768 is lowered to a window that lies, frame and all, inside the
# screen; Alt+Enter fills the whole screen with the picture (captured from the root window and
# held against the headless screenshot) and Alt+Enter again gives the window back. The size,
# place and full screen of one run come back at the next, fitted to the screen; under openbox
# ten starts in a row find the one place, a window maximised at its end comes back maximised,
# and small displays get the whole frame on them.
# Usage: window_desktop_e2e.sh path/to/hypercube path/to/window_picture_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import xprop openbox || exit 1
make_work
own_settings
export HOME="$work"

script='1234qwer56ty'
"$bin" --headless --keys "$script" --screenshot "$work/expected.png"
: >"$work/none.keys"
"$bin" --headless --keys-file "$work/none.keys" --screenshot "$work/start.png"

start_window() {  # start_window PNG ARGS...: the window's id in $window, once it shows PNG
    local first=$1
    shift
    : >"$work/app.log"
    (cd "$work" && exec "$bin" "$@" 2>>"$work/app.log") &
    app_pid=$!
    window=$(window_named '^hypercube') || fail "no window appeared"
    wait_for "$patience" shows "$window" "$first" sharp ||
        { cat "$work/faults" >&2; fail "the window never showed its first picture"; }
}
stop_window() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}
quit_window() {  # Esc: a normal end, which keeps the window's state
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers Escape
    local code=0
    timeout "$patience" tail --pid="$app_pid" -f /dev/null || fail "Esc did not end the program"
    wait "$app_pid" || code=$?
    app_pid=
    [ "$code" -eq 0 ] || fail "exit code $code after Esc"
}
state="$XDG_STATE_HOME/hypercube/window.state"
geometry() {  # the client area: x y width height, on the root
    xdotool getwindowgeometry --shell "$window" |
        awk -F= '/^X/{x=$2} /^Y/{y=$2} /^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print x, y, w, h}'
}
# The window's frame, from the window manager (0 0 0 0 without one).
frame() {
    xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',' | grep . ||
        echo 0 0 0 0
}
place=
screen_w=1024 screen_h=768
lies_inside() {  # the window and its frame lie within the screen; what they are in $place
    local x y w h left right top bottom
    read -r x y w h < <(geometry)
    # A window manager frames the window before it places it.
    [ "$wm" = none ] || xprop -id "$window" _NET_FRAME_EXTENTS | grep -q ' = ' || return 1
    read -r left right top bottom < <(frame)
    place="${w}x${h} at $x,$y, frame $left $right $top $bottom"
    [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] &&
        [ $((x + w + right)) -le "$screen_w" ] && [ $((y + h + bottom)) -le "$screen_h" ]
}
inside_screen() {  # inside_screen WHAT: the window and its frame lie within the screen
    wait_for "$patience" lies_inside || fail "$1: window $place is off the screen"
    echo "window_desktop_e2e: $1: $place: inside"
}
at() {  # at X Y WIDTH HEIGHT: the client area lies there
    [ "$(geometry)" = "$*" ]
}
sized_and_shows() {  # sized_and_shows WIDTH HEIGHT: that size, and the picture presented at it
    local w h
    read -r _ _ w h < <(geometry)
    [ "$w $h" = "$1 $2" ] && shows "$window" "$work/expected.png" sharp
}
windowed() {  # narrower than the screen
    local w
    read -r _ _ w _ < <(geometry)
    [ "$w" -lt 1024 ]
}
fills_screen() {  # fills_screen WHAT: the root shows the picture, whole, over all of it
    wait_for "$patience" shows root "$work/expected.png" sharp ||
        { cat "$work/faults" >&2; fail "$1: the screen is not the picture"; }
    echo "window_desktop_e2e: $1: the picture fills the screen"
}
maximised() {
    xprop -id "$window" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ'
}
wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

for wm in none openbox; do
    rm -rf "$XDG_STATE_HOME"
    start_xvfb 1024x768 "$work" || fail "Xvfb did not start"
    export DISPLAY="$xvfb_display"
    if [ "$wm" = openbox ]; then
        openbox --sm-disable >"$work/wm.log" 2>&1 &
        more_pids=($!)
        wait_for "$patience" wm_running || fail "openbox did not start"

        start_window "$work/start.png" --scale 16
        inside_screen "openbox --scale 16"
        grep -q -- '--scale 16 does not fit the display; using 3' "$work/app.log" ||
            fail "no line said --scale 16 was lowered"
        stop_window

        # Ten starts, each ended with Esc: the place kept at the first comes back at every
        # one after, the frame counted once.
        rm -rf "$XDG_STATE_HOME"
        kept=
        for n in 1 2 3 4 5 6 7 8 9 10; do
            start_window "$work/expected.png" --keys "$script"
            inside_screen "openbox start $n"
            if [ -n "$kept" ]; then
                read -r kx ky kw kh <<<"$kept"
                read -r left _ top _ < <(frame)
                wait_for "$patience" at $((kx + left)) $((ky + top)) "$kw" "$kh" ||
                    fail "start $n: the client area came back at $(geometry), not $((kx + left)) $((ky + top)) $kw $kh (kept $kept, frame $(frame))"
            fi
            quit_window
            now=$(sed -n 's/^\(x\|y\|width\|height\) = //p' "$state" | tr '\n' ' ')
            now=${now% }
            [ -z "$kept" ] && kept=$now
            [ "$now" = "$kept" ] || fail "start $n: the place kept moved from $kept to $now"
        done
        echo "window_desktop_e2e: openbox: ten starts at $kept"

        # Maximised at the end: maximised again at the next start, the place to go back to
        # kept as it was.
        mkdir -p "$(dirname "$state")"
        printf 'x = 40\ny = 30\nwidth = 500\nheight = 375\nfullscreen = false\nmaximised = true\n' >"$state"
        start_window "$work/expected.png" --keys "$script"
        wait_for "$patience" maximised || fail "a window maximised at its last end came back as $(geometry)"
        quit_window
        if ! grep -q 'maximised = true' "$state" || ! grep -q 'width = 500' "$state"; then
            fail "maximised was not kept over its place: $(cat "$state")"
        fi
        echo "window_desktop_e2e: openbox: maximised kept"
        rm -rf "$XDG_STATE_HOME"
    fi

    start_window "$work/expected.png" --keys "$script"
    inside_screen "$wm default"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    # A resize first: the full screen that follows must not keep the old size.
    xdotool windowsize "$window" 500 375
    wait_for "$patience" sized_and_shows 500 375 || fail "$wm: the window was not redrawn at 500x375"
    xdotool key --clearmodifiers alt+Return
    fills_screen "$wm Alt+Enter"
    xdotool key --clearmodifiers alt+Return
    wait_for "$patience" windowed || fail "$wm: Alt+Enter again left the window $(geometry)"
    inside_screen "$wm after full screen"
    stop_window

    start_window "$work/expected.png" --fullscreen --keys "$script"
    fills_screen "$wm --fullscreen"
    stop_window

    # Remembered from one run to the next.
    rm -rf "$XDG_STATE_HOME"
    if [ "$wm" = none ]; then
        start_window "$work/expected.png" --keys "$script"
        xdotool windowmove "$window" 40 30 windowsize "$window" 500 375
        wait_for "$patience" at 40 30 500 375 || fail "the window did not go to 500x375 at 40,30"
        wait_for "$patience" sized_and_shows 500 375 || fail "the window was not redrawn at 500x375"
        quit_window
        [ -f "$state" ] || fail "no state kept in $state"
        [ "$(stat -c %a "$(dirname "$state")")" = 700 ] || fail "the state folder is open to others"
        start_window "$work/expected.png" --keys "$script"
        wait_for "$patience" at 40 30 500 375 || fail "the window came back as $(geometry)"
        echo "window_desktop_e2e: none: remembered 500x375 at 40,30"
        xdotool key --clearmodifiers alt+Return
        fills_screen "$wm Alt+Enter before Esc"
        quit_window
        grep -q 'fullscreen = true' "$state" || fail "full screen was not kept: $(cat "$state")"
        start_window "$work/expected.png" --keys "$script"
        fills_screen "$wm remembered full screen"
        xdotool key --clearmodifiers alt+Return
        wait_for "$patience" at 40 30 500 375 ||
            fail "leaving the remembered full screen gave $(geometry)"
        stop_window
    fi
    # A state from a larger display: fitted, frame and all.
    mkdir -p "$(dirname "$state")"
    printf 'x = 3000\ny = -900\nwidth = 3000\nheight = 2000\nfullscreen = false\n' >"$state"
    start_window "$work/expected.png" --keys "$script"
    inside_screen "$wm remembered 3000x2000"
    stop_window

    [ "${#more_pids[@]}" -gt 0 ] && kill "${more_pids[@]}" && wait "${more_pids[@]}" 2>/dev/null || true
    more_pids=()
    stop_xvfb
done
# Small displays under openbox: the first window, frame and all, lies on the screen.
rows=(
    "640 480"
    "800 600 --adapter hercules"
)
for row in "${rows[@]}"; do
    read -r screen_w screen_h args <<<"$row"
    wm=openbox
    rm -rf "$XDG_STATE_HOME"
    # shellcheck disable=SC2086
    "$bin" --headless --keys-file "$work/none.keys" --screenshot "$work/first.png" $args
    start_xvfb "${screen_w}x$screen_h" "$work" || fail "Xvfb did not start"
    export DISPLAY="$xvfb_display"
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    more_pids=($!)
    wait_for "$patience" wm_running || fail "openbox did not start"
    # shellcheck disable=SC2086
    start_window "$work/first.png" $args
    inside_screen "openbox ${screen_w}x$screen_h ${args:-default}"
    stop_window
    kill "${more_pids[@]}" && wait "${more_pids[@]}" 2>/dev/null || true
    more_pids=()
    stop_xvfb
done
echo "window_desktop_e2e: passed"
