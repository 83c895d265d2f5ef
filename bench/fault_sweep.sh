# Runs a fault table's full sweep and says how it went; sourced by the fault benches.
#
#   fault_sweep TESTS FILTER FINDINGS
# TESTS is the test binary, FILTER its gtest filter, FINDINGS an extended regular expression
# for the lines of its output worth showing. Prints those lines, the trials made and the time
# taken; returns non-zero when a trial broke an invariant.
fault_sweep() {
  local tests=$1 filter=$2 findings=$3
  command -v strace >/dev/null || { echo "needs strace (scripts/setup installs it)" >&2; return 2; }
  local out start status=0 trials
  out=$(mktemp "${TMPDIR:-/tmp}/fault-sweep.XXXXXX")
  start=$(date +%s)
  FOLVANE_FAULT_SWEEP=full "$tests" --gtest_filter="$filter" --gtest_brief=1 >"$out" 2>&1 ||
    status=$?
  grep -E "$findings" "$out" | head -200 || true
  trials=$(awk '/^TRIALS /{n += $4} END {print n + 0}' "$out")
  rm -f "$out"
  echo "trials: $trials, seconds: $(($(date +%s) - start)), result: $([ $status = 0 ] && echo pass || echo FAIL)"
  return $status
}
