#!/usr/bin/env bash
# Builds the web page (hypercube.js, hypercube.wasm and index.html into build/web/site, each
# with a .gz twin, and .br where brotli is installed) and serves it on 127.0.0.1 with the
# encoding the browser takes. Usage: scripts/web.sh [PORT]   (default 8080)
#                                scripts/web.sh --build-only
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
port=8080
for arg in "$@"; do
  case "$arg" in
    --build-only) build_only=1 ;;
    ''|*[!0-9]*) echo "usage: $0 [PORT] | --build-only" >&2; exit 2 ;;
    *) port="$arg" ;;
  esac
done

scripts/deps.sh web
# Emscripten's tools, run by the machine's own Node.js, find their modules only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake --preset web >/dev/null
cmake --build --preset web -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
site=build/web/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html build/web/src/hypercube.js build/web/src/hypercube.wasm "$site"/
# Compressed twins, as a web server would send them; what a browser gets is the smallest.
wire=0
for f in "$site"/index.html "$site"/hypercube.js "$site"/hypercube.wasm; do
  gzip -9 -n -k "$f"
  best=$(stat -c %s "$f.gz")
  if command -v brotli >/dev/null; then
    brotli -q 11 -k "$f"
    br=$(stat -c %s "$f.br")
    [ "$br" -lt "$best" ] && best=$br
  fi
  wire=$((wire + best))
done
plain=$(cat "$site"/index.html "$site"/hypercube.js "$site"/hypercube.wasm | wc -c)
echo "Page built in $site: $((plain / 1024)) KB, $((wire / 1024)) KB over the wire"

[ "$build_only" -eq 1 ] && exit 0
exec python3 web/serve.py "$site" "$port"
