#!/usr/bin/env bash
# The browser test: builds the page and the native program, installs the test's npm packages
# and runs the page in headless Chromium against the native run of the same keys.
# Usage: scripts/web-test.sh [NATIVE_BINARY]   (default: builds build/viewer/src/hypercube)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh webtest
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

native="${1:-}"
if [ -z "$native" ]; then
  cmake --preset viewer >/dev/null
  cmake --build --preset viewer -j"$jobs"
  native=build/viewer/src/hypercube
fi
native="$(realpath "$native")"
# The native presenter's pictures, which the page's canvas is held to: built with the tests.
presenter="${HYPERCUBE_PRESENTER:-$(dirname "$native")/../tests/presenter_dump}"
if [ ! -x "$presenter" ]; then
  scripts/deps.sh test
  cmake --preset test >/dev/null
  cmake --build --preset test -j"$jobs" --target presenter_dump
  presenter=build/test/tests/presenter_dump
fi
presenter="$(realpath "$presenter")"
# The native program's reading of its screen, which the canvas's name is held to: built beside
# the presenter's.
reading="${HYPERCUBE_READING:-$(dirname "$presenter")/screen_reading_dump}"
if [ ! -x "$reading" ]; then
  scripts/deps.sh test
  cmake --preset test >/dev/null
  cmake --build --preset test -j"$jobs" --target screen_reading_dump
  reading=build/test/tests/screen_reading_dump
fi
reading="$(realpath "$reading")"

scripts/web.sh --build-only
(cd web && npm ci --no-audit --no-fund)
cd web
HYPERCUBE_NATIVE="$native" HYPERCUBE_PRESENTER="$presenter" HYPERCUBE_READING="$reading" HYPERCUBE_SITE="$(realpath ../build/web/site)" npm test
