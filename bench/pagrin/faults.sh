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
command -v strace >/dev/null || { echo "needs strace (scripts/setup installs it)" >&2; exit 2; }
start=$(date +%s)
status=0
FOLVANE_FAULT_SWEEP=full "$tests" --gtest_filter='EachCallAndError/Faults.*' \
    --gtest_brief=1 >"${TMPDIR:-/tmp}/pagrin-faults.$$" 2>&1 || status=$?
grep -E '^(\[  FAILED|.*Failure|  (Actual|Expected|Value|Which)|.*trial|.*left after)' \
    "${TMPDIR:-/tmp}/pagrin-faults.$$" | head -200 || true
trials=$(awk '/^TRIALS /{n += $4} END {print n + 0}' "${TMPDIR:-/tmp}/pagrin-faults.$$")
rm -f "${TMPDIR:-/tmp}/pagrin-faults.$$"
echo "trials: $trials, seconds: $(( $(date +%s) - start )), result: $([ $status = 0 ] && echo pass || echo FAIL)"
exit $status
