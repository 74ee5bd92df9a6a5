#!/usr/bin/env bash
# X errors met by an open window, under a virtual X server: a message sent to a window that is
# already gone (as SDL's wake-up of its event wait can be, at exit) leaves the exit code 0; any
# other error still ends the program with Xlib's report. A picture put on our window after
# another client destroyed it ends the run as for a close, with its files written.
# Usage: window_x11_errors_e2e.sh path/to/window_x11_errors_check
set -euo pipefail

check=$(realpath "$1")

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb identify || exit 1
make_work

start_xvfb 1024x768 "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display"
own_settings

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
# The window destroyed under a picture on its way: forgiven, the run ends with code 0 and its
# outputs whole.
code=0
"$check" gone "$work" >"$work/gone.out" 2>"$work/gone.log" || code=$?
if [ "$code" -ne 0 ] || [ "$(cat "$work/gone.out")" != "ended 0" ]; then
    echo "window_x11_errors_e2e: gone: exit code $code, $(cat "$work/gone.out")" >&2
    cat "$work/gone.log" >&2
    exit 1
fi
grep -q "the window was closed by another program" "$work/gone.log" ||
    { echo "window_x11_errors_e2e: gone: no line said why the run ended" >&2; cat "$work/gone.log" >&2; exit 1; }
for file in a.gif a.png; do
    identify -regard-warnings "$work/$file" >/dev/null 2>&1 ||
        { echo "window_x11_errors_e2e: gone: $file is not whole" >&2; exit 1; }
done
echo "window_x11_errors_e2e: gone: ended 0, files whole"
echo "window_x11_errors_e2e: passed"
