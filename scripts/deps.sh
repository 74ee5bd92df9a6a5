#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those missing; uses sudo when not root.
# Usage: scripts/deps.sh build|test|web|webtest|analyze|ci
set -euo pipefail

build=(cmake g++ make pkg-config libpng-dev libcli11-dev libsdl2-dev libgif-dev)
test=("${build[@]}" googletest libgtest-dev libbenchmark-dev)
# The web page: Emscripten (its tools run on Node.js) and CLI11's headers; python3 serves it,
# brotli compresses it as gzip does.
web=(cmake make libcli11-dev emscripten binaryen nodejs python3 brotli)
# Its browser test: the native program to compare with, npm for the test's packages, Chromium.
webtest=("${build[@]}" "${web[@]}" npm chromium)
# Static analysis: the compile commands of a clang build, clang-tidy and cppcheck.
analyze=("${build[@]}" clang-16 clang-tidy-16 cppcheck)
# clang 16: clang 14, the default, lacks the built-in that std::source_location needs.
ci=("${test[@]}" clang-16 libclang-rt-16-dev clang-tidy-16 cppcheck valgrind xvfb xdotool xauth
    imagemagick emscripten binaryen nodejs npm chromium)

case "${1:-build}" in
  build) want=("${build[@]}") ;;
  test) want=("${test[@]}") ;;
  web) want=("${web[@]}") ;;
  webtest) want=("${webtest[@]}") ;;
  analyze) want=("${analyze[@]}") ;;
  ci) want=("${ci[@]}") ;;
  *) echo "usage: $0 build|test|web|webtest|analyze|ci" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  # Some Node.js builds bring their own npm and conflict with Debian's package of it.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
