#!/usr/bin/env bash
# Lighthouse on the built page as web/serve.py serves it (FORM=mobile, the default, or
# FORM=desktop): the scores of accessibility,
# best practices, SEO and performance, and every audit short of full marks. Not part of CI:
# it fetches Lighthouse from npm into a temporary folder each time, and its timings vary.
# Usage: [FORM=desktop] bench/lighthouse.sh [SITE_DIR]   (default build/web/site;
# scripts/web.sh --build-only)
# Needs Chromium (CHROMIUM, else chromium on PATH), Node.js, npm and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
site="$(realpath "${1:-build/web/site}")"
case "${FORM:-mobile}" in
  mobile) form=(--form-factor=mobile) ;;
  desktop) form=(--preset=desktop) ;;
  *) echo "lighthouse.sh: FORM is mobile or desktop, not ${FORM}" >&2; exit 2 ;;
esac
[ -f "$site/index.html" ] || { echo "lighthouse.sh: no page in $site (scripts/web.sh --build-only)" >&2; exit 2; }
chrome="${CHROMIUM:-$(command -v chromium || command -v chromium-browser)}"
# shellcheck source=../tests/e2e/common.sh
. tests/e2e/common.sh
need_tools npm python3 "${chrome:-chromium}" || exit 2
make_work
# Lighthouse 12.2.3: the last that runs on Debian's Node.js 20 and installs from its lock.
(cd "$work" && npm i -E --no-audit --no-fund --silent lighthouse@12.2.3 >/dev/null)
python3 web/serve.py "$site" 0 >"$work/serve.log" 2>&1 &
more_pids=($!)
wait_for "$patience" grep -q 'Serving on' "$work/serve.log" || fail "the server did not start"
url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/serve.log")
CHROME_PATH="$chrome" "$work/node_modules/.bin/lighthouse" "$url" --quiet "${form[@]}" \
  --only-categories=accessibility,best-practices,seo,performance \
  --chrome-flags="--headless=new --no-sandbox" --output=json --output-path="$work/report.json"
python3 - "$work/report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
for name, category in report['categories'].items():
    print(f"{name}: {round(category['score'] * 100)}")
for name, audit in report['audits'].items():
    if audit.get('scoreDisplayMode') in ('binary', 'numeric') and (audit.get('score') or 0) < 1:
        print(f"  {name}: {audit['score']} {audit.get('displayValue', '')}")
PY
