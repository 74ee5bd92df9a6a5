#!/usr/bin/env bash
# Peak resident memory of the window at the sizes it takes, under a virtual X server: on
# displays from 640x480 to 3840x2160, each adapter's mode, the default window, --scale 16
# (lowered to what fits) and full screen, after a few rotation keys and a Ctrl+F5.
# Prints one line a case (VmHWM, from /proc/PID/status) and fails when one reaches 64 MB.
# Usage: bench/window_memory.sh [path/to/hypercube]   (default build/viewer/src/hypercube)
set -euo pipefail
bin=$(realpath "${1:-build/viewer/src/hypercube}")
# shellcheck source=../tests/e2e/common.sh
. "$(dirname "$0")/../tests/e2e/common.sh"
need_tools Xvfb xdotool || exit 2
make_work
own_settings
limit_kb=$((64 * 1024))
over=0
for display in 640x480 1920x1080 3840x2160; do
    start_xvfb "$display" "$work" || fail "Xvfb did not start"
    export DISPLAY="$xvfb_display"
    for adapter in cga hercules; do
        for how in default "--scale 16" --fullscreen; do
            args=(--adapter "$adapter")
            if [ "$how" != default ]; then
                read -r -a more <<<"$how"
                args+=("${more[@]}")
            fi
            (cd "$work" && exec "$bin" "${args[@]}" 2>/dev/null) &
            app_pid=$!
            window=$(timeout 60 xdotool search --sync --name '^hypercube' | head -n1)
            xdotool windowfocus --sync "$window" 2>/dev/null || true
            for key in 1 2 3 4 5 6 q w ctrl+F5; do xdotool key --clearmodifiers "$key"; sleep 0.1; done
            sleep 1
            read -r w h < <(xdotool getwindowgeometry --shell "$window" |
                awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
            peak=$(awk '/^VmHWM/{print $2}' "/proc/$app_pid/status")
            kill "$app_pid"
            wait "$app_pid" 2>/dev/null || true
            app_pid=
            printf '%-9s %-8s %-12s window %9s: %6.1f MB\n' "$display" "$adapter" "$how" \
                "${w}x${h}" "$(awk -v k="$peak" 'BEGIN{print k / 1024}')"
            [ "$peak" -lt "$limit_kb" ] || over=1
        done
    done
    stop_xvfb
done
[ "$over" -eq 0 ] || { echo "window_memory: a case reached 64 MB" >&2; exit 1; }
