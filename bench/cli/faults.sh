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
filter='EachCall/PublishFaults.*'
if [ $# -gt 0 ]; then
  filter=$(printf 'EachCall/PublishFaults.*/%s:' "$@")
fi
. "$here/../fault_sweep.sh"
fault_sweep "$tests" "$filter" \
  '^(\[  FAILED|.*Failure|.*at call|[a-z/].* (is said|is in the report|published|failed|stopped|not read|beside|with a torn)|a (torn|message|report|run|stopped)|the (run|report|failure|earlier|page)|left after|exit status|crashed)'
