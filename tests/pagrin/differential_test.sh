#!/usr/bin/env bash
# ctest entry: a small fixed sample of the differential run
# (bench/pagrin/differential.sh): every variant on which Pagrin.exe and the
# TypeScript validator reach different verdicts must be listed: in
# known-differences.md where the validator is wrong (with the reasoning), in
# differential-pending.md where Pagrin is wrong and its fix is due. A variant in
# a context the validator does not read may pass through its twin instead; the
# fixed cases of that judgement run first, so a twin that would let through a
# variant Pagrin judges otherwise than its twin fails here. Exits 77
# (reported as skipped) when node, the validator (scripts/setup installs both)
# or the corpus is missing.
#   differential_test.sh PAGRIN_EXE CORPUS_DIR [N]
set -u
exe=$1 corpus=$2 count=${3:-100}
here=$(cd "$(dirname "$0")" && pwd)
tsdir=${FOLVANE_EPUBCHECK_TS:-$HOME/.cache/folvane/epubcheck-ts}
if ! command -v node >/dev/null || [ ! -d "$tsdir/node_modules/@likecoin/epubcheck-ts" ]; then
    echo "SKIP: node or epubcheck-ts missing (looked in $tsdir; run scripts/setup)"
    exit 77
fi
if [ ! -d "$corpus/epubcheck-epub3" ]; then
    echo "SKIP: no corpus in $corpus (configure with -DFOLVANE_CORPUS=...)"
    exit 77
fi
node "$here/../../bench/pagrin/differential.cjs" --self-test || exit 1
exec node "$here/../../bench/pagrin/differential.cjs" --pagrin "$exe" --corpus "$corpus" \
    --validator "$tsdir" --known "$here/known-differences.md" \
    --pending "$here/differential-pending.md" --seed 17 --check "$count"
