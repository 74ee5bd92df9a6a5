#!/usr/bin/env bash
# cmake --install as the README gives it: from a built tree, every file a desktop expects, and
# the installed program drawing what the build draws and finding its window module; from a
# tree configured but not built, nothing installed at all and a line saying why.
# Usage: install_e2e.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_e2e: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/usr" >"$work/install.log" ||
  fail "the install of a built tree failed: $(tail -3 "$work/install.log")"
want=(bin/hypercube share/man/man1/hypercube.1.gz share/applications/hypercube.desktop
  share/icons/hicolor/scalable/apps/hypercube.svg share/doc/hypercube/copyright
  share/doc/hypercube/changelog.Debian.gz)
[ -e "$build/src/hypercube-window.so" ] && want+=(lib/hypercube/hypercube-window.so)
if [ -d "$build/packaging/icons" ]; then
  for size in 16 22 24 32 48 64 128 256; do
    want+=("share/icons/hicolor/${size}x${size}/apps/hypercube.png")
  done
fi
for file in "${want[@]}"; do
  [ -s "$work/usr/$file" ] || fail "not installed: $file"
done
gzip -t "$work/usr/share/man/man1/hypercube.1.gz" || fail "the manual is not a whole gzip file"
keys='1234qwerx55xcv'
"$work/usr/bin/hypercube" --headless --keys "$keys" --screenshot "$work/installed.png"
"$build/src/hypercube" --headless --keys "$keys" --screenshot "$work/built.png"
cmp -s "$work/installed.png" "$work/built.png" ||
  fail "the installed program's picture differs from the build's"
if [ -e "$build/src/hypercube-window.so" ]; then
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$work/usr/bin/hypercube" 2>&1) ||
    true
  [ "$said" = "Graphics error: No display found; --headless runs without one" ] ||
    fail "the installed program did not load its window module: $said"
fi

# Configured only: the install stops before its first file.
cmake -S "$source" -B "$work/fresh" -DHYPERCUBE_TESTS=OFF -DHYPERCUBE_BENCH=OFF >/dev/null
if cmake --install "$work/fresh" --prefix "$work/early" >"$work/early.log" 2>&1; then
  fail "an install before the build succeeded"
fi
grep -q "Nothing installed: the build is not complete" "$work/early.log" ||
  fail "an install before the build did not say why: $(cat "$work/early.log")"
[ ! -e "$work/early" ] || fail "an install before the build left: $(find "$work/early" -type f)"
echo "install_e2e: a built tree installs whole and runs; an unbuilt one installs nothing"
