#!/usr/bin/env bash
# The window on a pure Wayland desktop (sway's headless output, no XWayland, no DISPLAY), at
# desktop scales 1 and 2: a key script's picture as the window presents it (captured with grim
# and held against the headless screenshot at the window's size in pixels, so at scale 2 it is
# drawn at the output's pixels, not enlarged), with no software GL renderer running; full
# screen by the desktop; closed by the desktop, its --screenshot the headless one and its full
# screen remembered at the next start. On weston's headless output, which offers no seat (and
# on which SDL's video start crashes), one line that names the ways out.
# Sway refuses root: as root the test runs itself as nobody, from a copy that user can read.
# Usage: window_wayland_e2e.sh path/to/hypercube path/to/window_picture_check
set -euo pipefail

bin=$(realpath "$1")
check=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -eq 0 ]; then
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    cp "$bin" "$(dirname "$bin")/hypercube-window.so" "$check" "$here/common.sh" "$0" "$copy/"
    chmod -R a+rX "$copy"
    chmod 755 "$copy"
    code=0
    runuser -u nobody -- env HOME=/tmp TMPDIR=/tmp bash "$copy/$(basename "$0")" "$copy/$(basename "$bin")" \
        "$copy/$(basename "$check")" || code=$?
    exit "$code"
fi

# shellcheck source=common.sh
. "$here/common.sh"
need_tools sway swaymsg grim compare weston || exit 1
make_work
own_settings
export HOME="$work"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

script='1234qwer56tyx335xcv'
"$bin" --headless --keys "$script" --screenshot "$work/expected.png"

sway_pid=
start_sway() {  # start_sway SCALE: a headless output of 1280x1024 pixels at that scale
    export XDG_RUNTIME_DIR="$work/run.$1"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    printf 'output HEADLESS-1 resolution 1280x1024 scale %s\nxwayland disable\n' "$1" \
        >"$work/sway.conf"
    # Nothing of the last one's: sway started with WAYLAND_DISPLAY set runs inside it.
    unset WAYLAND_DISPLAY SWAYSOCK
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    more_pids+=("$sway_pid")
    wait_for "$patience" sway_up || { cat "$work/sway.log" >&2; fail "sway did not start"; }
    WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-? | head -n1)
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n1)
    export WAYLAND_DISPLAY SWAYSOCK
}
sway_up() {
    compgen -G "$XDG_RUNTIME_DIR/wayland-?" >/dev/null &&
        compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null
}
stop_sway() {
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
}
# The window's client area in the output's pixels, "W H X Y"; and whether it is full screen.
client_area() {
    swaymsg -t get_tree | python3 -c '
import json, sys
scale = float(sys.argv[1])
def walk(n):
    if n.get("app_id") == "hypercube":
        r, w = n["rect"], n["window_rect"]
        print(*(round(v * scale) for v in (w["width"], w["height"], r["x"] + w["x"], r["y"] + w["y"])),
              n.get("fullscreen_mode", 0))
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}
shows_wayland() {  # shows_wayland SCALE: the window presents the expected picture
    local w h x y full
    read -r w h x y full < <(client_area "$1") || return 1
    grim "$work/output.png" 2>"$work/faults" || return 1
    convert "$work/output.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/shown.png" &&
        "$check" "$work/expected.png" "$work/shown.png" sharp >"$work/faults" 2>&1
}
is_fullscreen() { [ "$(client_area 1 | cut -d' ' -f5)" = 1 ]; }

for scale in 1 2; do
    start_sway "$scale"
    mkdir -p "$work/app"
    (cd "$work/app" && exec "$bin" --keys "$script" --screenshot "$work/app/shot.png" \
        2>"$work/app.log") &
    app_pid=$!
    wait_for "$patience" client_area "$scale" >/dev/null || fail "scale $scale: no window appeared"
    wait_for "$patience" shows_wayland "$scale" ||
        { cat "$work/faults" >&2; fail "scale $scale: the window never showed the keys' picture"; }
    # No GL renderer's threads: the picture goes to the compositor in shared memory.
    if grep -qs llvmpipe /proc/"$app_pid"/task/*/comm; then
        fail "scale $scale: a software GL renderer runs ($(ls /proc/$app_pid/task | wc -l) threads)"
    fi
    swaymsg '[app_id="hypercube"] fullscreen enable' >/dev/null
    wait_for "$patience" is_fullscreen || fail "scale $scale: full screen was not taken"
    wait_for "$patience" shows_wayland "$scale" ||
        { cat "$work/faults" >&2; fail "scale $scale: full screen did not show the picture"; }
    swaymsg '[app_id="hypercube"] kill' >/dev/null
    code=0
    timeout "$patience" tail --pid="$app_pid" -f /dev/null || fail "closing did not end the program"
    wait "$app_pid" || code=$?
    app_pid=
    [ "$code" -eq 0 ] || fail "scale $scale: exit code $code after the window was closed"
    differ=$(compare -metric AE "$work/app/shot.png" "$work/expected.png" null: 2>&1 || true)
    [ "$differ" = "0" ] || fail "scale $scale: --screenshot differs from the headless one ($differ)"
    rm -f "$work/app/shot.png"
    grep -q 'fullscreen = true' "$XDG_STATE_HOME/hypercube/window.state" ||
        fail "scale $scale: full screen was not remembered: $(cat "$XDG_STATE_HOME/hypercube/window.state")"
    # The next start comes back full screen.
    (cd "$work/app" && exec "$bin" --keys "$script" 2>"$work/app.log") &
    app_pid=$!
    wait_for "$patience" is_fullscreen || fail "scale $scale: full screen was not restored"
    wait_for "$patience" shows_wayland "$scale" ||
        { cat "$work/faults" >&2; fail "scale $scale: the restored window showed no picture"; }
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    rm -rf "$XDG_STATE_HOME"
    stop_sway
done
export XDG_RUNTIME_DIR="$work/run.weston"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SWAYSOCK
weston --backend=headless-backend.so --socket=hypercube-test --width=640 --height=480 \
    >"$work/weston.log" 2>&1 &
more_pids+=($!)
wait_for "$patience" test -S "$XDG_RUNTIME_DIR/hypercube-test" ||
    { cat "$work/weston.log" >&2; fail "weston did not start"; }
code=0
said=$(WAYLAND_DISPLAY=hypercube-test "$bin" 2>&1) || code=$?
want="Graphics error: The Wayland desktop has no seat (no keyboard) to start on; --headless runs"
want+=" without one, and an X server (XWayland) named in DISPLAY opens it on X11"
[ "$code" -eq 1 ] && [ "$said" = "$want" ] ||
    fail "on weston's headless output: exit $code, '$said'"
echo "$me: the window on Wayland at scales 1 and 2, windowed and full screen; weston said"
