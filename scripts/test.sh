#!/usr/bin/env bash
# Builds hypercube with its tests and benchmarks in build/test (installing everything the tests
# need, the window test's X server and tools included), warnings as errors, and runs every test.
# A test that was skipped counts as a failure: the command passes only when all of them ran.
# The one exception is a plain user's run: the cases that only root can make (running the
# program as another user, files of another owner) skip themselves with "root only: ...";
# those are named in one line with how to run them, and every other test must still run. As
# root (CI) nothing may skip.
set -euo pipefail
cd "$(dirname "$0")/.."
# As many jobs as processors, unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
scripts/deps.sh test
cmake --preset test >/dev/null
cmake --build --preset test -j"$jobs"
log=build/test/ctest.log
report=$PWD/build/test/ctest.xml
ctest --preset test -j"$jobs" --output-junit "$report" | tee "$log"
# Each skipped test with why, from the output ctest kept: "root only" marks the cases that
# need root.
python3 - "$report" "$(id -u)" <<'PY'
import sys
import xml.etree.ElementTree as tree

report, uid = sys.argv[1], int(sys.argv[2])
root_only, other = [], []
for case in tree.parse(report).getroot().iter('testcase'):
    if case.find('skipped') is None:
        continue
    out = case.findtext('system-out') or ''
    marked = any(line.startswith('root only: ') for line in out.splitlines())
    (root_only if marked and uid != 0 else other).append(case.get('name'))
if other:
    print(f'test.sh: {len(other)} test(s) skipped (above); every test must run:',
          ', '.join(other), file=sys.stderr)
    sys.exit(1)
if root_only:
    listed = report.rsplit('/', 1)[0] + '/root-only.txt'
    with open(listed, 'w') as f:
        f.write(''.join(name + '\n' for name in sorted(root_only)))
    print(f'test.sh: passed as a plain user, without the {len(root_only)} case(s) only root can '
          f'make (the program run as nobody, files of another owner; listed in {listed}); '
          'root runs them all: sudo scripts/test.sh', file=sys.stderr)
PY
