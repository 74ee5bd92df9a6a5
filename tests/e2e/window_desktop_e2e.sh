#!/usr/bin/env bash
# The window on the desktop, under a virtual X server with and without a window manager
# (openbox): --scale 16 on 1024x768 is lowered to a window that lies, frame and all, inside the
# screen; Alt+Enter fills the whole screen with the picture (captured from the root window and
# held against the headless screenshot) and Alt+Enter again gives the window back. The size,
# place and full screen of one run come back at the next, fitted to the screen.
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

start_window() {  # start_window ARGS...: the window's id in $window
    : >"$work/app.log"
    (cd "$work" && exec "$bin" "$@" 2>>"$work/app.log") &
    app_pid=$!
    window=$(timeout 120 xdotool search --sync --name '^hypercube' | head -n1)
    [ -n "$window" ] || fail "no window appeared"
    sleep 0.5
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
    timeout 20 tail --pid="$app_pid" -f /dev/null || fail "Esc did not end the program"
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
inside_screen() {  # inside_screen WHAT: the window and its frame lie within 1024x768
    read -r x y w h < <(geometry)
    read -r left right top bottom < <(frame)
    if [ $((x - left)) -lt 0 ] || [ $((y - top)) -lt 0 ] ||
        [ $((x + w + right)) -gt 1024 ] || [ $((y + h + bottom)) -gt 768 ]; then
        fail "$1: window ${w}x${h} at $x,$y with frame $left $right $top $bottom is off the screen"
    fi
    echo "window_desktop_e2e: $1: ${w}x${h} at $x,$y, frame $left $right $top $bottom: inside"
}
fills_screen() {  # fills_screen WHAT: the root shows the picture, whole, over all of it
    local ok=
    for _ in $(seq 25); do
        sleep 0.5
        import -window root "$work/root.png"
        if "$check" "$work/expected.png" "$work/root.png" sharp >"$work/faults"; then
            ok=yes
            break
        fi
    done
    [ -n "$ok" ] || { cat "$work/faults" >&2; fail "$1: the screen is not the picture"; }
    echo "window_desktop_e2e: $1: the picture fills the screen"
}

for wm in none openbox; do
    rm -rf "$XDG_STATE_HOME"
    start_xvfb 1024x768 "$work" || fail "Xvfb did not start"
    export DISPLAY="$xvfb_display"
    if [ "$wm" = openbox ]; then
        openbox --sm-disable >"$work/wm.log" 2>&1 &
        more_pids=($!)
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
        xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

        start_window --scale 16
        inside_screen "openbox --scale 16"
        grep -q -- '--scale 16 does not fit the display; using 3' "$work/app.log" ||
            fail "no line said --scale 16 was lowered"
        stop_window
    fi

    start_window --keys "$script"
    inside_screen "$wm default"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    # A resize first: the full screen that follows must not keep the old size.
    xdotool windowsize "$window" 500 375
    sleep 0.5
    xdotool key --clearmodifiers alt+Return
    fills_screen "$wm Alt+Enter"
    xdotool key --clearmodifiers alt+Return
    sleep 1
    read -r _ _ w h < <(geometry)
    [ "$w" -lt 1024 ] || fail "$wm: Alt+Enter again left the window ${w}x${h}"
    inside_screen "$wm after full screen"
    stop_window

    start_window --fullscreen --keys "$script"
    fills_screen "$wm --fullscreen"
    stop_window

    # Remembered from one run to the next.
    rm -rf "$XDG_STATE_HOME"
    if [ "$wm" = none ]; then
        start_window --keys "$script"
        xdotool windowmove "$window" 40 30 windowsize "$window" 500 375
        sleep 0.5
        quit_window
        [ -f "$state" ] || fail "no state kept in $state"
        [ "$(stat -c %a "$(dirname "$state")")" = 700 ] || fail "the state folder is open to others"
        start_window --keys "$script"
        read -r x y w h < <(geometry)
        [ "$x $y $w $h" = "40 30 500 375" ] || fail "the window came back as ${w}x${h} at $x,$y"
        echo "window_desktop_e2e: none: remembered 500x375 at 40,30"
        xdotool key --clearmodifiers alt+Return
        sleep 0.5
        quit_window
        grep -q 'fullscreen = true' "$state" || fail "full screen was not kept: $(cat "$state")"
        start_window --keys "$script"
        fills_screen "$wm remembered full screen"
        xdotool key --clearmodifiers alt+Return
        sleep 1
        read -r x y w h < <(geometry)
        [ "$x $y $w $h" = "40 30 500 375" ] ||
            fail "leaving the remembered full screen gave ${w}x${h} at $x,$y"
        stop_window
    fi
    # A state from a larger display: fitted, frame and all.
    mkdir -p "$(dirname "$state")"
    printf 'x = 3000\ny = -900\nwidth = 3000\nheight = 2000\nfullscreen = false\n' >"$state"
    start_window --keys "$script"
    inside_screen "$wm remembered 3000x2000"
    stop_window

    [ "${#more_pids[@]}" -gt 0 ] && kill "${more_pids[@]}" && wait "${more_pids[@]}" 2>/dev/null || true
    more_pids=()
    stop_xvfb
done
echo "window_desktop_e2e: passed"
