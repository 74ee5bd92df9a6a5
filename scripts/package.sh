#!/usr/bin/env bash
# Builds the Debian package, build/package/hypercube_VERSION-1_ARCH.deb, and checks it with
# lintian (errors fail). Install it with: apt install ./build/package/hypercube_*.deb (as root;
# with sudo in front as a user).
# With --check (CI) it also unpacks the package into a scratch root with dpkg -x and runs the
# installed binary: a headless key script whose screenshot must equal the build's, and a
# window start with no display, which finds the packaged window module and says so; and it
# checks the hardening of both binaries and the PNG icons' sizes.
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
# Debian's hardening flags (fortify, stack protector, relro and bind now, PIE), as a Debian
# build takes them from dpkg-buildflags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The maintainer comes from DEBFULLNAME and DEBEMAIL as set now, else the builder's user and
# host (cmake/packaging.cmake).
# Installed under /usr, so the window module goes in the multiarch library folder, a private
# folder of its own there (not one ldconfig reads).
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DHYPERCUBE_TESTS=OFF \
  -DHYPERCUBE_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build/package -j"$jobs"
rm -f build/package/hypercube_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/hypercube_*.deb)
# Every lintian warning and pedantic note fails but the first upload's, which closes no bug
# report (there is none to close); and, for a build that names its builder, that the address
# is a local one (perhaps root's). Its notes of information are not checked: the compiler's
# .comment section left in, and "misspellings" that are chance byte runs in the machine code.
suppress=initial-upload-closes-no-bugs
if [ -z "${DEBFULLNAME:-}" ] || [ -z "${DEBEMAIL:-}" ]; then
  suppress+=,root-in-contact,bogus-mail-host,bogus-mail-host-in-debian-changelog
  echo "package: maintainer \"$(dpkg-deb -f "$deb" Maintainer)\" (the builder's; set" \
    "DEBFULLNAME and DEBEMAIL to name one)"
fi
lintian --pedantic --fail-on error,warning,pedantic --suppress-tags "$suppress" \
  --tag-display-limit 0 "$deb"
# The menu entry without errors, warnings or hints.
said=$(desktop-file-validate data/hypercube.desktop 2>&1) || true
[ -z "$said" ] || { echo "package: desktop-file-validate: $said" >&2; exit 1; }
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
# Hardened as dpkg-buildflags asks: bound at load time, and fortified calls in both.
for elf in "$root/usr/bin/hypercube" "$root"/usr/lib/*/hypercube/*.so; do
  # Read whole first: grep -q leaving early would fail the pipe.
  dynamic=$(readelf -d "$elf")
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -q 'BIND_NOW' <<<"$dynamic" || { echo "package: $elf is not bound now" >&2; exit 1; }
  grep -q '_chk@' <<<"$symbols" || { echo "package: $elf has no fortified calls" >&2; exit 1; }
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/hypercube.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] ||
    { echo "package: no ${size}x${size} icon" >&2; exit 1; }
done
echo "package: unpacked and run: the same picture as the build; the window module found"
