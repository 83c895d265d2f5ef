#!/usr/bin/env bash
# The full fault sweep of Pagrin.exe: every call of each class (open, read,
# write, fsync, rename, link, mkdir, unlink, getdents, fchmod) of a small run
# made to fail in turn with ENOSPC, EIO, EDQUOT and EACCES (strace's fault
# injection), each trial judged by the invariants of tests/pagrin/faults_test.cpp
# and followed by a clean run. CI runs a sample of the same table.
#
#   bench/pagrin/faults.sh [path/to/pagrin_tests]
# Prints the trials made and the time taken; exits non-zero when a trial broke
# an invariant.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tests=${1:-$here/../../build/bin/pagrin_tests}
[ -x "$tests" ] || { echo "pagrin_tests not found: $tests (pass its path)" >&2; exit 2; }
. "$here/../fault_sweep.sh"
fault_sweep "$tests" 'EachCallAndError/Faults.*' \
  '^(\[  FAILED|.*Failure|  (Actual|Expected|Value|Which)|.*trial|.*left after)'
