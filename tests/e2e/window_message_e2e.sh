#!/usr/bin/env bash
# Host messages on the picture, under a virtual X server: Ctrl+F5's "saved" and the GIF
# capture's start appear on the window's pixels near the bottom for a moment and go again,
# the title stays the program's name and its state, and none of it reaches the screenshot,
# the host key's GIF or --gif, which hold the picture exactly as a headless run of the keys.
# Usage: window_message_e2e.sh path/to/hypercube path/to/window_picture_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import compare convert identify || exit 1
make_work

own_settings
script='1234qwer'
"$bin" --headless --keys "$script" --screenshot "$work/expected.png"

start_xvfb 1024x768 "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display"
mkdir "$work/run"
(cd "$work/run" && exec "$bin" --keys "$script" --gif run.gif 2>"$work/app.log") &
app_pid=$!
window=$(window_named '^hypercube$') || fail "no window appeared"
xdotool windowfocus --sync "$window"
wait_for "$patience" shows "$window" "$work/expected.png" sharp ||
    { cat "$work/faults" >&2; fail "the window never showed the keys' picture"; }
cp "$work/shown.png" "$work/plain.png"
read -r width height < <(identify -format '%w %h\n' "$work/plain.png")

differs() {  # differs A B: the pixels that differ, and their bounding box as W H X Y
    compare -metric AE "$1" "$2" "$work/diff.png" 2>&1 || true
    echo
    compare "$1" "$2" -compose src -highlight-color white -lowlight-color black "$work/mask.png" 2>/dev/null || true
    convert "$work/mask.png" -trim -format '%w %h %X %Y\n' info: 2>/dev/null | tr -d '+'
}
count=0 box=
looked() {  # the window now: $count pixels differ from the plain picture, within $box
    import -window "$window" "$work/now.png" &&
        { read -r count; read -r box; } < <(differs "$work/plain.png" "$work/now.png")
}
message_up() { looked && [ "$count" -gt 200 ]; }
message_gone() { looked && [ "$count" = 0 ]; }
shows_message() {  # shows_message WHAT: the window shows a message box near its bottom
    local w h x y
    wait_for "$patience" message_up || fail "$1: no message on the picture ($count pixels changed)"
    read -r w h x y <<<"$box"
    # Low on the window, centred, and a line high: not a change of the picture.
    if [ $((y + h)) -lt $((height * 9 / 10)) ] || [ "$h" -gt $((height / 8)) ] ||
        [ $(((2 * x + w - width) * (2 * x + w - width))) -gt 64 ]; then
        fail "$1: the change is ${w}x${h} at $x,$y in ${width}x${height}, not a message"
    fi
    echo "window_message_e2e: $1: a message ${w}x${h} at $x,$y"
}
title_is() {
    local title
    title=$(xdotool getwindowname "$window")
    [ "$title" = "$1" ] || fail "the title is \"$title\", not \"$1\""
}

xdotool key --clearmodifiers ctrl+F5
shows_message "Ctrl+F5"
title_is hypercube
grep -q "saved hypercube-0001.png" "$work/app.log" || fail "Ctrl+F5 said nothing on stderr"

xdotool key --clearmodifiers ctrl+shift+F5
shows_message "GIF capture"
title_is "hypercube - capturing GIF"
sleep 0.5
stopped=${EPOCHREALTIME//[!0-9]/}
xdotool key --clearmodifiers ctrl+shift+F5
wait_for "$patience" grep -q "GIF saved" "$work/app.log" || true
grep -q "GIF saved hypercube-0001.gif" "$work/app.log" || fail "the GIF capture was not saved"
title_is hypercube

# Taken down again after a few seconds. A look can only come late, so the time from the key to
# the first look without the message is at least as long as the message stood.
wait_for "$patience" message_gone || fail "the message stayed: $count pixels still differ"
stood=$((${EPOCHREALTIME//[!0-9]/} - stopped))
[ "$stood" -ge 2000000 ] || fail "the message went after $((stood / 1000)) ms, not a few seconds"
echo "window_message_e2e: the message went, $((stood / 1000)) ms after the key"

xdotool key --clearmodifiers Escape
code=0
wait "$app_pid" || code=$?
app_pid=
[ "$code" -eq 0 ] || fail "exit code $code"

# Every capture holds only the picture.
differ=$(compare -metric AE "$work/run/hypercube-0001.png" "$work/expected.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the screenshot differs from the picture in $differ pixels"
for gif in hypercube-0001.gif run.gif; do
    identify -regard-warnings "$work/run/$gif" >/dev/null || fail "$gif does not decode"
    rm -f "$work"/frame-*.png
    convert "$work/run/$gif" -coalesce "$work/frame-%d.png"
    last=$(find "$work" -maxdepth 1 -name 'frame-*.png' | sort -t- -k2 -n | tail -n1)
    differ=$(compare -metric AE "$last" "$work/expected.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "$gif's last picture differs from the picture in $differ pixels"
    echo "window_message_e2e: $gif: the picture only"
done
echo "window_message_e2e: passed"
