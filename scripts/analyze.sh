#!/usr/bin/env bash
# Static analysis of src/: clang-tidy with the checked-in .clang-tidy, then cppcheck, both over
# the compile commands of a clang build (configured only, nothing compiled). Fails on any
# finding. Usage: scripts/analyze.sh   (BUILD=dir to configure elsewhere)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh analyze
build=${BUILD:-build-analyze}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Release \
  -DHYPERCUBE_TESTS=OFF -DHYPERCUBE_BENCH=OFF >/dev/null

echo "-- clang-tidy"
run-clang-tidy-16 -quiet -clang-tidy-binary clang-tidy-16 -p "$build" -j "$(nproc)" "$PWD/src/" \
  > "$build/clang-tidy.log" 2>&1 || {
  grep -E -A3 "(warning|error):" "$build/clang-tidy.log" || cat "$build/clang-tidy.log"
  exit 1
}

echo "-- cppcheck"
# Not taken up: useStlAlgorithm, as a raw loop over a small fixed table reads as plainly as an
# algorithm call; missingIncludeSystem, as only the project's own headers are analysed.
cppcheck --project="$build/compile_commands.json" --std=c++20 --quiet -j "$(nproc)" \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppress=useStlAlgorithm --suppress=missingIncludeSystem --error-exitcode=1
echo "static analysis: clean"
