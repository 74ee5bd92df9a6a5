#!/usr/bin/env bash
# Builds the Debian package, build/package/hypercube_VERSION-1_ARCH.deb, and checks it with
# lintian (errors fail). Install it with: sudo apt install ./build/package/hypercube_*.deb
# With --check (CI) it also unpacks the package into a scratch root with dpkg -x and runs the
# installed binary: a headless key script whose screenshot must equal the build's, and a
# window start with no display, which finds the packaged window module and says so.
# Usage: scripts/package.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  --check) check=1 ;;
  '') ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
scripts/deps.sh package
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DHYPERCUBE_TESTS=OFF \
  -DHYPERCUBE_BENCH=OFF >/dev/null
cmake --build build/package -j"$jobs"
rm -f build/package/hypercube_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/hypercube_*.deb)
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package: $deb"
[ "$check" -eq 1 ] || exit 0

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
keys='1234qwerx55xcv'
"$root/usr/bin/hypercube" --headless --keys "$keys" --screenshot "$root/installed.png"
build/package/src/hypercube --headless --keys "$keys" --screenshot "$root/built.png"
cmp "$root/installed.png" "$root/built.png" ||
  { echo "package: the installed binary's picture differs from the build's" >&2; exit 1; }
code=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$root/usr/bin/hypercube" 2>&1) ||
  code=$?
want="Graphics error: No display found; --headless runs without one"
[ "$code" -eq 1 ] && [ "$said" = "$want" ] ||
  { echo "package: the installed window module did not start: $said (exit $code)" >&2; exit 1; }
echo "package: unpacked and run: the same picture as the build; the window module found"
