#!/usr/bin/env bash
# Builds the web page (hypercube.js, hypercube.wasm and index.html into build/web/site) and
# serves it on 127.0.0.1. Usage: scripts/web.sh [PORT]   (default 8080)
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
cmake --build build/web -j"$(nproc)" --target hypercube_web
mkdir -p build/web/site
cp web/index.html build/web/src/hypercube.js build/web/src/hypercube.wasm build/web/site/
echo "Page built in build/web/site"

[ "$build_only" -eq 1 ] && exit 0
echo "Serving on http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
