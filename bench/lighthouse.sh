#!/usr/bin/env bash
# Lighthouse (mobile) on the built page as web/serve.py serves it: the scores of accessibility,
# best practices, SEO and performance, and every audit short of full marks. Not part of CI:
# it fetches Lighthouse from npm into a temporary folder each time, and its timings vary.
# Usage: bench/lighthouse.sh [SITE_DIR]   (default build/web/site; scripts/web.sh --build-only)
# Needs Chromium (CHROMIUM, else chromium on PATH), Node.js, npm and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
site="$(realpath "${1:-build/web/site}")"
[ -f "$site/index.html" ] || { echo "lighthouse.sh: no page in $site (scripts/web.sh --build-only)" >&2; exit 2; }
chrome="${CHROMIUM:-$(command -v chromium || command -v chromium-browser)}"
tmp=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
# Lighthouse 12.2.3: the last that runs on Debian's Node.js 20 and installs from its lock.
(cd "$tmp" && npm i -E --no-audit --no-fund --silent lighthouse@12.2.3 >/dev/null)
python3 web/serve.py "$site" 0 >"$tmp/serve.log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q 'Serving on' "$tmp/serve.log" && break; sleep 0.1; done
url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$tmp/serve.log")
CHROME_PATH="$chrome" "$tmp/node_modules/.bin/lighthouse" "$url" --quiet --form-factor=mobile \
  --only-categories=accessibility,best-practices,seo,performance \
  --chrome-flags="--headless=new --no-sandbox" --output=json --output-path="$tmp/report.json"
python3 - "$tmp/report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
for name, category in report['categories'].items():
    print(f"{name}: {round(category['score'] * 100)}")
for name, audit in report['audits'].items():
    if audit.get('scoreDisplayMode') in ('binary', 'numeric') and (audit.get('score') or 0) < 1:
        print(f"  {name}: {audit['score']} {audit.get('displayValue', '')}")
PY
