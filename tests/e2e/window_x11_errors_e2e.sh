#!/usr/bin/env bash
# X errors met by an open window, under a virtual X server: a message sent to a window that is
# already gone (as SDL's wake-up of its event wait can be, at exit) leaves the exit code 0; any
# other error still ends the program with Xlib's report.
# Usage: window_x11_errors_e2e.sh path/to/window_x11_errors_check
set -euo pipefail

check=$(realpath "$1")
command -v Xvfb >/dev/null || { echo "window_x11_errors_e2e: Xvfb is missing" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "window_x11_errors_e2e: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy

# case, exit code, what stderr must hold ("" for nothing)
cases=(
    "send 0 "
    "map 1 X_MapWindow"
)
for row in "${cases[@]}"; do
    read -r name want text <<<"$row"
    code=0
    "$check" "$name" 2>"$work/$name.log" || code=$?
    if [ "$code" -ne "$want" ]; then
        echo "window_x11_errors_e2e: $name: exit code $code, not $want" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    if [ -n "${text:-}" ]; then
        grep -q "$text" "$work/$name.log" || { echo "window_x11_errors_e2e: $name: no \"$text\" on stderr" >&2; exit 1; }
    elif grep -q "X Error" "$work/$name.log"; then
        echo "window_x11_errors_e2e: $name: an X error was reported" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    echo "window_x11_errors_e2e: $name: exit code $code"
done
echo "window_x11_errors_e2e: passed"
