#!/usr/bin/env bash
# The browser test: builds the page and the native program, installs the test's npm packages
# and runs the page in headless Chromium, Firefox ESR and WebKitGTK against the native run of the same keys.
# Usage: scripts/web-test.sh [NATIVE_BINARY]   (default: builds build/viewer/src/hypercube)
set -euo pipefail
shopt -s inherit_errexit  # a failed build inside $(...) stops the script too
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
# A native tool the page is held to, where it stands or built with the tests: test_tool PATH
# TARGET prints its full path.
test_tool() {
  local tool=$1 target=$2
  if [ ! -x "$tool" ]; then
    scripts/deps.sh test >&2
    cmake --preset test >/dev/null
    cmake --build --preset test -j"$jobs" --target "$target" >&2
    tool=build/test/tests/$target
  fi
  realpath "$tool"
}
# The native presenter's pictures, which the page's canvas is held to.
presenter=$(test_tool "${HYPERCUBE_PRESENTER:-$(dirname "$native")/../tests/presenter_dump}" presenter_dump)
# The native program's reading of its screen, which the canvas's name is held to.
reading=$(test_tool "${HYPERCUBE_READING:-$(dirname "$presenter")/screen_reading_dump}" screen_reading_dump)

scripts/web.sh --build-only
(cd web && npm ci --no-audit --no-fund)
cd web
HYPERCUBE_NATIVE="$native" HYPERCUBE_PRESENTER="$presenter" HYPERCUBE_READING="$reading" HYPERCUBE_SITE="$(realpath ../build/web/site)" npm test
