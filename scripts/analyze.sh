#!/usr/bin/env bash
# Static analysis of src/: clang-tidy with the checked-in .clang-tidy, then cppcheck, both over
# the compile commands of a clang build (configured only, nothing compiled). Fails on any
# finding. Usage: scripts/analyze.sh   (configures build/analyze)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh analyze
build=build/analyze
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset analyze >/dev/null

echo "-- clang-tidy"
# Bounded: a check that never ends on some file fails here, the files it finished listed,
# instead of holding the whole CI run. A clean pass takes about a minute on two cores.
timeout 1200 run-clang-tidy-16 -quiet -clang-tidy-binary clang-tidy-16 -p "$build" -j "$jobs" \
  "$PWD/src/" > "$build/clang-tidy.log" 2>&1 || {
  grep -E -A3 "(warning|error):" "$build/clang-tidy.log" || cat "$build/clang-tidy.log"
  exit 1
}

echo "-- cppcheck"
# Not taken up: useStlAlgorithm, as a raw loop over a small fixed table reads as plainly as an
# algorithm call; missingIncludeSystem, as only the project's own headers are analysed.
cppcheck --project="$build/compile_commands.json" --std=c++20 --quiet -j "$jobs" \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppress=useStlAlgorithm --suppress=missingIncludeSystem --error-exitcode=1
echo "static analysis: clean"
