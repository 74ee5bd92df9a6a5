#!/usr/bin/env bash
# X errors met by an open window, under a virtual X server: a message sent to a window that is
# already gone (as SDL's wake-up of its event wait can be, at exit) leaves the exit code 0; any
# other error still ends the program with Xlib's report.
# Usage: window_x11_errors_e2e.sh path/to/window_x11_errors_check
set -euo pipefail

check=$(realpath "$1")
command -v Xvfb >/dev/null || { echo "window_x11_errors_e2e: Xvfb is missing" >&2; exit 1; }

# shellcheck source=xvfb.sh
. "$(dirname "$0")/xvfb.sh"
work=$(mktemp -d)
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1024x768 "$work" || { echo "window_x11_errors_e2e: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$xvfb_display"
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
