#!/usr/bin/env bash
# The window's captures under a virtual X server, read back with ImageMagick:
#  - a GIF capture by key (Ctrl+Shift+F5) in the middle of a --gif run: the --gif file keeps
#    every picture of the whole run, the key's file (in --capture-dir) every picture of its span;
#  - a --gif that fails while it is written (a full device) still leaves --screenshot;
#  - SIGTERM during a key's capture leaves nothing of it.
# Usage: window_captures_e2e.sh path/to/hypercube path/to/window_picture_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool import compare convert || exit 1
make_work

start_xvfb 1024x768 "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display"
own_settings

# The picture after each prefix of the keys, as a headless run shows it.
keys=(1 2 3 4 5)
for n in 0 1 2 3 4 5; do
    prefix=$(printf '%s' "${keys[@]:0:n}")
    "$bin" --headless --keys "$prefix" --screenshot "$work/after-$n.png"
done

start_window() {  # folder, the picture it opens with, then the program's arguments
    local folder=$1 first=$2
    shift 2
    mkdir -p "$folder"
    # The latency log says when each key's picture is up, so a busy machine cannot merge two.
    (cd "$folder" && HYPERCUBE_LATENCY_LOG=1 exec "$bin" "$@" 2>"$work/app.log") &
    app_pid=$!
    window=$(window_named '^hypercube') || fail "no window appeared"
    xdotool windowfocus --sync "$window"
    wait_for "$patience" shows "$window" "$first" sharp ||
        { cat "$work/faults" >&2; fail "the window never showed its first picture"; }
}
end_window() {  # the exit code expected
    xdotool key --clearmodifiers Escape
    local code=0
    wait "$app_pid" || code=$?
    app_pid=
    [ "$code" -eq "$1" ] || fail "exit code $code, not $1"
}
pictures=0
said=0
logged() {  # logged PATTERN COUNT: the program's log has COUNT lines matching PATTERN, or more
    [ "$(grep -c "$1" "$work/app.log" || true)" -ge "$2" ]
}
press() {  # a key; a program key waits for its picture, a host key for its line on stderr
    xdotool key --clearmodifiers "$1"
    case "$1" in
        ctrl+*)
            said=$((said + 1))
            wait_for "$patience" logged 'GIF' "$said" || fail "key $1 said nothing"
            ;;
        *)
            pictures=$((pictures + 1))
            wait_for "$patience" logged 'key to picture' "$pictures" ||
                fail "key $1 showed no picture"
            # Apart by more than a GIF's shortest frame.
            sleep 0.1
            ;;
    esac
}

# Which of the pictures after-FIRST ... after-LAST the GIF shows, in order, each at least once:
# every frame drawn over the ones before, as a viewer shows them.
holds_in_order() {
    local gif=$1 first=$2 last=$3 frames
    frames=$(mktemp -d "$work/frames.XXXX")
    convert "$gif" -coalesce "$frames/frame-%04d.png" || fail "ImageMagick cannot read $gif"
    local want=$first frame differ
    for frame in "$frames"/frame-*.png; do
        [ "$want" -gt "$last" ] && break
        differ=$(compare -metric AE "$frame" "$work/after-$want.png" null: 2>&1 || true)
        [ "$differ" = "0" ] && want=$((want + 1))
    done
    [ "$want" -gt "$last" ] || fail "$gif lacks the picture after $want keys ($(ls "$frames" | wc -l) frames)"
    echo "window_captures_e2e: $gif holds the pictures after $first to $last keys"
}

# A capture by key in the middle of --gif.
mkdir -p "$work/run/shots"
start_window "$work/run" "$work/after-0.png" --gif a.gif --capture-dir shots
press 1
press ctrl+shift+F5
press 2
press 3
press ctrl+shift+F5
press 4
press 5
end_window 0
[ -s "$work/run/shots/hypercube-0001.gif" ] || fail "the key's capture is not in --capture-dir"
[ ! -e "$work/run/hypercube-0001.gif" ] || fail "the key's capture went to the current folder"
holds_in_order "$work/run/a.gif" 0 5
holds_in_order "$work/run/shots/hypercube-0001.gif" 1 3
frames=$(convert "$work/run/shots/hypercube-0001.gif" -coalesce info: | wc -l)
last=$(mktemp -d "$work/last.XXXX")
convert "$work/run/shots/hypercube-0001.gif" -coalesce "$last/f-%04d.png"
final=$(ls "$last" | tail -n1)
[ "$(compare -metric AE "$last/$final" "$work/after-3.png" null: 2>&1 || true)" = "0" ] ||
    fail "the key's capture (${frames} frames) runs past its stop"

# A --gif that fails as it is written: the screenshot is still written, the failure said.
pictures=0
said=0
start_window "$work/full" "$work/after-2.png" --keys 12 --gif /dev/full --screenshot shot.png
end_window 3
[ -s "$work/full/shot.png" ] || fail "--screenshot was skipped after --gif failed"
[ "$(compare -metric AE "$work/full/shot.png" "$work/after-2.png" null: 2>&1 || true)" = "0" ] ||
    fail "--screenshot is not the last picture"
grep -q "/dev/full" "$work/app.log" || fail "the failed --gif was not reported"
# A run ended by SIGTERM during a key's capture: the capture is unfinished, so nothing of it
# (not even its reserved name) is left.
mkdir -p "$work/term/shots"
pictures=0
said=0
start_window "$work/term" "$work/after-0.png" --capture-dir shots
press ctrl+shift+F5
[ -e "$work/term/shots/hypercube-0001.gif" ] || fail "the key's capture did not start"
kill -TERM "$app_pid"
code=0
wait "$app_pid" || code=$?
app_pid=
[ "$code" -eq 143 ] || fail "exit code $code after SIGTERM, not 143"
[ -z "$(ls -A "$work/term/shots")" ] || fail "SIGTERM left $(ls "$work/term/shots")"
echo "window_captures_e2e: passed"
