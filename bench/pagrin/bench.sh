#!/usr/bin/env bash
# Pagrin.exe against `zip -X -r` followed by sync, on the largest book of the
# corpus, side by side: same files, warm cache, interleaved runs, medians.
#
#   bench/pagrin/bench.sh [path/to/Pagrin.exe] [repetitions]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-${PAGRIN:-$here/../../build/bin/Pagrin.exe}}
reps=${2:-15}
corpus=${PAGRIN_CORPUS:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/corpus}/standardebooks
[ -x "$exe" ] || { echo "Pagrin.exe not found: $exe (pass its path)" >&2; exit 2; }

largest=$(du -s "$corpus"/*/src/epub | sort -n | tail -1 | cut -f2)
book=$(basename "$(dirname "$(dirname "$largest")")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$exe" "$scratch/Pagrin.exe"
cp -r "$corpus/$book/src" "$scratch/src"
chmod -R u+w "$scratch/src"
cd "$scratch/src"

pagrin() { "$scratch/Pagrin.exe" epub/content.opf >/dev/null; }
# The same entries a reader gets: mimetype, container, package and manifest.
# Pagrin flushes its book and the folder it is renamed into before it reports
# success; sync does the same for zip's, so both sides end with a durable book.
zipit() {
    rm -f "$scratch/zip.epub"
    zip -X -r -q "$scratch/zip.epub" mimetype META-INF epub -x '*.epub'
    sync "$scratch/zip.epub" "$scratch"
}
now() { date +%s%N; }

pagrin && zipit # warm the cache and check both work
files=$(find epub -type f ! -name '*.epub' | wc -l)
bytes=$(du -sb epub --exclude='*.epub' | cut -f1)

p=() z=()
for ((i = 0; i < reps; i++)); do
    t0=$(now); pagrin; t1=$(now); zipit; t2=$(now)
    p+=($(((t1 - t0) / 1000))) z+=($(((t2 - t1) / 1000)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pm=$(median "${p[@]}") zm=$(median "${z[@]}")

echo "book:       $book ($files files, $bytes bytes)"
echo "runs:       $reps each, interleaved, after one warm-up"
printf 'Pagrin.exe: median %6.1f ms  (%s bytes)\n' "$(echo "$pm / 1000" | bc -l)" "$(stat -c %s epub/content.epub)"
printf 'zip + sync: median %6.1f ms  (%s bytes)\n' "$(echo "$zm / 1000" | bc -l)" "$(stat -c %s "$scratch/zip.epub")"
printf 'ratio:      %.2f (target: at most 0.80)\n' "$(echo "$pm / $zm" | bc -l)"

# The TypeScript validator on the same finished book, a few runs (seconds each).
tsdir=${FOLVANE_EPUBCHECK_TS:-$HOME/.cache/folvane/epubcheck-ts}
if [ -x "$tsdir/node_modules/.bin/epubcheck-ts" ]; then
    v=()
    for ((i = 0; i < 3; i++)); do
        t0=$(now)
        (cd "$tsdir" && node_modules/.bin/epubcheck-ts "$scratch/src/epub/content.epub" --quiet \
            --json "$scratch/ts.json" >/dev/null 2>&1) || true
        t1=$(now)
        v+=($(((t1 - t0) / 1000)))
    done
    vm=$(median "${v[@]}")
    printf 'validator:  median %6.1f ms  (epubcheck-ts, 3 runs)\n' "$(echo "$vm / 1000" | bc -l)"
    printf 'ratio:      %.3f of the validator (target: at most 0.10)\n' "$(echo "$pm / $vm" | bc -l)"
else
    echo "validator:  epubcheck-ts not installed (scripts/setup)"
fi
