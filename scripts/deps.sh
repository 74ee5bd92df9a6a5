#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those missing; uses sudo when not root. With
# neither, it names the packages and the command that installs them, and fails.
# Usage: scripts/deps.sh build|test|clang|web|webtest|analyze|format|fuzz|package|icon|ci
set -euo pipefail

build=(cmake g++ make libpng-dev libcli11-dev libsdl2-dev libx11-dev libacl1-dev)
# Every test: GoogleTest, the benchmarks built beside them, giflib (whose decoder checks our GIF
# encoder), a JSON parser (which reads the page's facts as a browser does), and the window test's virtual X server, the keys it types (xdotool), its picture
# capture and comparison (ImageMagick), the window's properties (xprop, in x11-utils) and a
# window manager for the cases that need one (openbox), a sound server whose output the beep's
# test records (pulseaudio, with pactl and parec in pulseaudio-utils), a Wayland desktop with
# a headless output (sway) and its screen capture (grim), and one with no seat (weston);
# python3 runs the page's server in its test and reads sway's window tree.
test=("${build[@]}" googletest libgtest-dev libbenchmark-dev libgif-dev nlohmann-json3-dev xvfb xauth xdotool
      imagemagick x11-utils openbox pulseaudio pulseaudio-utils sway grim weston python3)
# The same tests built with clang 16 (against the same libstdc++, GoogleTest and Benchmark).
clang=("${test[@]}" clang-16)
# The web page: Emscripten (its tools run on Node.js; no CLI11, the page has no command
# line); python3 serves it, brotli compresses it as gzip does, rsvg-convert draws its icons.
web=(cmake make emscripten binaryen nodejs python3 brotli librsvg2-bin)
# Its browser test: the native program to compare with, npm for the test's packages, Chromium;
# Firefox ESR and WebKitGTK (WebKitWebDriver brings MiniBrowser's library) for the other two
# engines, the latter on a virtual X server.
webtest=("${build[@]}" "${web[@]}" npm chromium firefox-esr webkit2gtk-driver xvfb xauth)
# Static analysis: the compile commands of a clang build, clang-tidy and cppcheck.
analyze=("${build[@]}" clang-16 clang-tidy-16 cppcheck)
# The formatter the tree is formatted with, and git, which lists the files to format.
format=(clang-format-14 git)
# clang 16 with its libFuzzer: clang 14, the default, lacks the built-in that
# std::source_location needs; llvm-16 brings its llvm-symbolizer, so a finding's stack names
# functions and lines instead of raw addresses.
fuzz=("${build[@]}" clang-16 libclang-rt-16-dev llvm-16)
# The Debian package: dpkg-shlibdeps finds its dependencies, dpkg-buildflags gives the
# hardening flags, lintian checks it, desktop-file-validate its menu entry, and rsvg-convert
# renders its PNG icons from the SVG (ImageMagick checks their sizes).
package=("${build[@]}" dpkg-dev lintian desktop-file-utils librsvg2-bin imagemagick)
# The window's built-in icon, rendered from the SVG (data/make-icon.sh).
icon=(librsvg2-bin imagemagick xxd)
ci=("${test[@]}" "${clang[@]}" "${webtest[@]}"
    "${analyze[@]}" "${format[@]}" "${fuzz[@]}" "${package[@]}"
    "${icon[@]}" valgrind)

case "${1:-build}" in
  build) want=("${build[@]}") ;;
  test) want=("${test[@]}") ;;
  clang) want=("${clang[@]}") ;;
  web) want=("${web[@]}") ;;
  webtest) want=("${webtest[@]}") ;;
  analyze) want=("${analyze[@]}") ;;
  format) want=("${format[@]}") ;;
  fuzz) want=("${fuzz[@]}") ;;
  package) want=("${package[@]}") ;;
  icon) want=("${icon[@]}") ;;
  ci) want=("${ci[@]}") ;;
  *) echo "usage: $0 build|test|clang|web|webtest|analyze|format|fuzz|package|icon|ci" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  # Some Node.js builds bring their own npm and conflict with Debian's package of it.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root, then run this again:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
