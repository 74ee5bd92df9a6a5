#!/usr/bin/env bash
# Builds the web page (hypercube.js, hypercube.wasm, index.html, the service worker, the app's
# manifest and icons into build/web/site; each text file with a .gz twin, and .br where brotli
# is installed) and serves it on 127.0.0.1 with the
# encoding the browser takes. A port that is busy, reserved for root or no port (1 to 65535)
# is said in one line before the build, exit 2.
# Usage: scripts/web.sh [PORT]   (default 8080)
#        scripts/web.sh --build-only
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
port=
for arg in "$@"; do
  case "$arg" in
    --build-only) build_only=1 ;;
    -*) echo "usage: $0 [PORT] | --build-only" >&2; exit 2 ;;
    *) [ -z "$port" ] || { echo "usage: $0 [PORT] | --build-only" >&2; exit 2; }
       port="$arg" ;;
  esac
done
port=${port:-8080}

scripts/deps.sh web
# A busy, reserved or invalid port is one line now, not a traceback after the build.
[ "$build_only" -eq 1 ] || python3 web/serve.py --check "$port" || exit 2
# Emscripten's tools, run by the machine's own Node.js, find their modules only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake --preset web >/dev/null
cmake --build --preset web -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
site=build/web/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/offline.js web/hypercube.webmanifest data/hypercube.svg \
  build/web/src/hypercube.js build/web/src/hypercube.wasm "$site"/
# The icons of the installed page, from the program's own; the maskable one keeps the picture
# inside the circle a launcher may cut it to.
rsvg-convert -w 192 -h 192 data/hypercube.svg -o "$site/icon-192.png"
rsvg-convert -w 512 -h 512 data/hypercube.svg -o "$site/icon-512.png"
rsvg-convert -w 320 -h 320 --page-width 512 --page-height 512 --left 96 --top 96 \
  --background-color '#000000' data/hypercube.svg -o "$site/icon-maskable-512.png"
# The service worker keeps every other file, the icons once the browser asks for them; its
# version is theirs, so any change to one is a new version.
files=$(cd "$site" && ls | LC_ALL=C sort)
version=$(cd "$site" && sha256sum $files | sha256sum | cut -c1-16)
list=$(cd "$site" && printf "'%s', " $(ls | grep -v '\.png$' | LC_ALL=C sort))
later=$(cd "$site" && printf "'%s', " *.png)
digests=$(cd "$site" && sha256sum $(ls | grep -v '\.png$') | awk '{ printf "\"%s\": \"%s\", ", $2, $1 }')
sed -e "s/@VERSION@/$version/" -e "s/@FILES@/${list%, }/" -e "s/@LATER@/${later%, }/" \
  -e "s/@DIGESTS@/${digests%, }/" web/sw.js >"$site/sw.js"
# Compressed twins, as a web server would send them; what a browser gets is the smallest.
wire=0
for f in "$site"/*.html "$site"/*.js "$site"/*.wasm "$site"/*.webmanifest "$site"/*.svg; do
  gzip -9 -n -k "$f"
  best=$(stat -c %s "$f.gz")
  if command -v brotli >/dev/null; then
    brotli -q 11 -k "$f"
    br=$(stat -c %s "$f.br")
    [ "$br" -lt "$best" ] && best=$br
  fi
  wire=$((wire + best))
done
plain=$(cat "$site"/*.html "$site"/*.js "$site"/*.wasm "$site"/*.webmanifest "$site"/*.svg | wc -c)
# A first visit downloads each of these once (the service worker revalidates what the page
# fetched: no second body) and no icon.
echo "Page built in $site: $((plain / 1024)) KB, $((wire / 1024)) KB over the wire on a first visit" \
  "(hypercube.wasm $(($(stat -c %s "$site/hypercube.wasm") / 1024)) KB)"

[ "$build_only" -eq 1 ] && exit 0
exec python3 web/serve.py "$site" "$port"
