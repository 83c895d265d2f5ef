#!/usr/bin/env bash
# Differential run: N packages made from the corpus's valid publications by one
# mutation each, judged by Pagrin.exe and by the TypeScript validator (one node
# process for the whole batch). Prints the agreement per family and every
# difference that tests/pagrin/known-differences.md does not list.
#
#   bench/pagrin/differential.sh [N] [path/to/Pagrin.exe]      (N defaults to 2000)
#   bench/pagrin/differential.sh --key KEY [path/to/Pagrin.exe] (one variant, kept)
#
# Environment: PAGRIN (executable), PAGRIN_CORPUS (corpus folder),
# FOLVANE_EPUBCHECK_TS (the validator's install folder), DIFFERENTIAL_SEED.
set -u
here=$(cd "$(dirname "$0")" && pwd)
count=2000 exe= key=()
while [ $# -gt 0 ]; do
    case $1 in
    --key) key=(--key "$2"); shift ;;
    *[!0-9]*) exe=$1 ;;
    *) count=$1 ;;
    esac
    shift
done
exe=${exe:-${PAGRIN:-$here/../../build/bin/Pagrin.exe}}
corpus=${PAGRIN_CORPUS:-$(cd "$here/../../.." && pwd)/shared/corpus}
tsdir=${FOLVANE_EPUBCHECK_TS:-$HOME/.cache/folvane/epubcheck-ts}
[ -x "$exe" ] || { echo "Pagrin.exe not found: $exe (pass its path)" >&2; exit 2; }
if ! command -v node >/dev/null || [ ! -d "$tsdir/node_modules/@likecoin/epubcheck-ts" ]; then
    echo "node or epubcheck-ts missing (looked in $tsdir; run scripts/setup)" >&2
    exit 2
fi
exec node "$here/differential.cjs" --pagrin "$exe" --corpus "$corpus" --validator "$tsdir" \
    --known "$here/../../tests/pagrin/known-differences.md" \
    --pending "$here/../../tests/pagrin/differential-pending.md" --seed "${DIFFERENTIAL_SEED:-17}" \
    "${key[@]}" "$count"
