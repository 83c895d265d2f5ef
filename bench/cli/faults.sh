#!/usr/bin/env bash
# The full fault sweep of folvane-publish: every call of each class (open, read, write, fsync,
# rename, link, mkdir, unlink, getdents, fchmod) of a small `-j 2` run made to fail in turn
# with ENOSPC, EIO, EDQUOT and EACCES (strace's fault injection), each trial judged by the
# invariants of tests/cli/test_cli_faults.cpp and followed by a clean run. CI runs a sample of
# the same table.
#
#   bench/cli/faults.sh [path/to/cli_fault_tests] [CLASS...]
# CLASS limits the sweep to those classes (e.g. "open write"). Prints the trials made and the
# time taken; exits non-zero when a trial broke an invariant.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tests=${1:-$here/../../build/bin/cli_fault_tests}
[ $# -gt 0 ] && shift
[ -x "$tests" ] || { echo "cli_fault_tests not found: $tests (pass its path)" >&2; exit 2; }
command -v strace >/dev/null || { echo "needs strace (scripts/setup installs it)" >&2; exit 2; }
filter='EachCall/PublishFaults.*'
if [ $# -gt 0 ]; then
  filter=$(printf 'EachCall/PublishFaults.*/%s:' "$@")
fi
out="${TMPDIR:-/tmp}/publish-faults.$$"
start=$(date +%s)
status=0
FOLVANE_FAULT_SWEEP=full "$tests" --gtest_filter="$filter" --gtest_brief=1 >"$out" 2>&1 ||
  status=$?
grep -E '^(\[  FAILED|.*Failure|.*at call|[a-z/].* (is said|is in the report|published|failed|stopped|not read|beside|with a torn)|a (torn|message|report|run|stopped)|the (run|report|failure|earlier|page)|left after|exit status|crashed)' \
  "$out" | head -200 || true
trials=$(awk '/^TRIALS /{n += $4} END {print n + 0}' "$out")
rm -f "$out"
echo "trials: $trials, seconds: $(( $(date +%s) - start )), result: $([ $status = 0 ] && echo pass || echo FAIL)"
exit $status
