#!/usr/bin/env bash
# The beep as a person hears it: the window plays to a sound server of our own (PulseAudio
# with a null sink, whose monitor is recorded), and each recorded tone must be the program's
# whole 440 Hz, 300 ms tone: on a sound device opened for it, on one still open from the last
# tone, and on one opened again after it had closed.
# Usage: window_sound_e2e.sh path/to/hypercube path/to/beep_check
set -euo pipefail

bin=$(realpath "$1")
beep_check=$(realpath "$2")

# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
need_tools Xvfb xdotool pulseaudio pactl parec || exit 1
make_work

start_xvfb 1024x768 "$work" || fail "Xvfb did not start"
export DISPLAY="$xvfb_display"
own_settings

# A server of our own, reached only by its socket in $work. As root PulseAudio warns but
# runs as long as it is told it is not the system-wide server.
export HOME="$work" XDG_RUNTIME_DIR="$work" PULSE_RUNTIME_PATH="$work/pulse"
export PULSE_SERVER="unix:$work/pulse.socket" PULSE_CLIENTCONFIG="$work/client.conf"
: >"$PULSE_CLIENTCONFIG"
pulseaudio -n --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit \
    --disallow-module-loading --use-pid-file=false \
    -L "module-native-protocol-unix socket=$work/pulse.socket" \
    -L "module-null-sink sink_name=heard rate=48000 channels=1" >"$work/pulse.log" 2>&1 &
more_pids+=($!)
wait_for "$patience" pactl info >/dev/null 2>&1 ||
    { cat "$work/pulse.log" >&2; fail "PulseAudio did not start"; }
parec -d heard.monitor --format=s16le --rate=48000 --channels=1 --latency-msec=10 \
    >"$work/heard.raw" 2>"$work/parec.log" &
more_pids+=($!)
parec_pid=$!
recording() { pactl list short source-outputs | grep -q .; }
wait_for "$patience" recording || fail "parec never recorded"
# Until a reader of its monitor has drained it, an idle null sink runs up to 2 s ahead of the
# clock; a stream that starts then is mixed in over what was rendered, which the monitor has
# already recorded as silence. A desktop's card plays what is mixed in; here the recording
# would lose the stream's start. So the tones wait until the sink keeps up with the reader.
sink_latency_us() { pactl list sinks | sed -n 's/^\s*Latency: \([0-9]*\) usec.*/\1/p' | head -n1; }
caught_up() { local us; us=$(sink_latency_us); [ -n "$us" ] && [ "$us" -lt 50000 ]; }
wait_for "$patience" caught_up || fail "the null sink never caught up ($(sink_latency_us) us)"

# The window's streams, by index: one while the device is open.
streams() { pactl list short sink-inputs | cut -f1; }
stream_open() { [ -n "$(streams)" ]; }
stream_closed() { [ -z "$(streams)" ]; }
tones() { [ "$("$beep_check" "$work/heard.raw" 48000 | wc -l)" -ge "$1" ]; }

# With this little memory the twelfth turn of a recording finds no room for its frame: the
# recording stops with a beep.
beep_keys=(x 1 1 1 1 1 1 1 1 1 1 1 1)
(cd "$work" && SDL_AUDIODRIVER=pulseaudio exec "$bin" --memory 20000 --keys "X<1*12>" \
    2>"$work/app.log") &
app_pid=$!
window=$(window_named '^hypercube') || fail "no window appeared"
wait_for "$patience" stream_open || fail "no sound stream for the first beep"
first=$(streams)
wait_for "$patience" tones 1 || fail "the first beep was not heard"

# The second beep while the device is still open from the first.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers "${beep_keys[@]}"
wait_for "$patience" tones 2 || fail "the second beep was not heard"
[ "$(streams)" = "$first" ] || echo "$me: the device closed before the second beep" >&2

# The third after the device has closed.
wait_for "$patience" stream_closed || fail "the sound device never closed after a beep"
xdotool key --clearmodifiers "${beep_keys[@]}"
wait_for "$patience" tones 3 || fail "the third beep was not heard"
xdotool key --clearmodifiers Escape
timeout "$patience" tail --pid="$app_pid" -f /dev/null || fail "Esc did not end the program"
wait "$app_pid" || fail "the program failed"
app_pid=

"$beep_check" "$work/heard.raw" 48000 >"$work/tones"
# 300 ms within 10 ms, 440 Hz within 2 %.
awk -v me="$me" '
    { n++; printf "%s: tone %d: %.1f ms, %.1f Hz\n", me, n, $2, $3 }
    $2 < 290 || $2 > 310 || $3 < 431.2 || $3 > 448.8 { bad++ }
    END { if (n != 3 || bad) { printf "%s: expected 3 whole tones of 300 ms at 440 Hz\n", me; exit 1 } }
' "$work/tones" || fail "a beep was not heard whole"
