#!/usr/bin/env bash
# The real window under a virtual X server: keys typed with xdotool, the screenshot taken with
# Ctrl+F5, and its pixels compared with a headless run of the same keys.
# Usage: window_e2e.sh path/to/hypercube path/to/window_picture_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")

# The same keys twice: as a key script, and as xdotool names. Rotations in all six planes,
# a recording and its play back, the about box closed by Page Down (whose code then acts as
# "Q"), and Shift+W.
script='1234qwer56tyx335xcv<PgDn>W'
typed=(1 2 3 4 q w e r 5 6 t y x 3 3 5 x c v Next shift+w)

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import compare xprop || exit 1
make_work

start_xvfb 1280x1024 "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display"
own_settings

"$bin" --headless --keys "$script" --screenshot "$work/expected.png"
: >"$work/none.keys"
"$bin" --headless --keys-file "$work/none.keys" --screenshot "$work/start.png"

mkdir "$work/run"
(cd "$work/run" && exec "$bin" 2>"$work/app.log") &
app_pid=$!
window=$(window_named '^hypercube$') || fail "no window appeared"
xdotool windowfocus --sync "$window"
# Sized for good once its first picture is up.
wait_for "$patience" shows "$window" "$work/start.png" sharp ||
    { cat "$work/faults" >&2; fail "the window never showed its first picture"; }

read -r width height < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
# A 4:3 picture, to the pixel of rounding.
if [ $((width * 3 - height * 4)) -lt -4 ] || [ $((width * 3 - height * 4)) -gt 4 ]; then
    echo "window_e2e: window is ${width}x${height}, not 4:3" >&2
    exit 1
fi

# The icon at every size a desktop draws it: a taskbar's 16 to a switcher's 128.
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ' || true)
want_icons='Icon (16 x 16) Icon (24 x 24) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) '
[ "$icons" = "$want_icons" ] || fail "the window's icons are '$icons', not '$want_icons'"

for key in "${typed[@]}"; do
    xdotool key --clearmodifiers "$key"
    sleep 0.15
done

# The program may still be busy with the keys (a play back takes real time, longer on a busy
# machine): once the window shows their picture, Ctrl+F5 must save it exactly.
wait_for "$patience" shows "$window" "$work/expected.png" sharp ||
    { cat "$work/faults" >&2; fail "the window's picture never matched the headless one"; }
xdotool key --clearmodifiers ctrl+F5
shot=$work/run/hypercube-0001.png
wait_for "$patience" test -s "$shot" || fail "Ctrl+F5 wrote no $shot"
differ=$(compare -metric AE "$shot" "$work/expected.png" null: 2>&1 || true)
[ "$differ" = "0" ] || fail "the screenshot differs from the headless one in $differ pixels"
echo "window_e2e: the screenshot is the headless picture"

# A screenshot that cannot be written says why on stderr (and on the picture); the title
# names only the program.
rm -rf "$work/run"
xdotool key --clearmodifiers ctrl+F5
wait_for "$patience" grep -q "cannot write" "$work/app.log" || true
grep -q "cannot write hypercube-0.*No such file" "$work/app.log" ||
    { echo "window_e2e: a failed Ctrl+F5 said nothing on stderr" >&2; cat "$work/app.log" >&2; exit 1; }
title=$(xdotool getwindowname "$window")
[ "$title" = hypercube ] || { echo "window_e2e: the title is \"$title\"" >&2; exit 1; }

# Escape ends the program with exit code 0, also after another client has read the title.
xdotool key --clearmodifiers Escape
code=0
wait "$app_pid" || code=$?
app_pid=
[ "$code" -eq 0 ] || { echo "window_e2e: exit code $code after Escape" >&2; cat "$work/app.log" >&2; exit 1; }
echo "window_e2e: passed"
