#!/usr/bin/env bash
# ctest entry: compiles every -valid and -warning EPUB 3 conformance case and
# the real books of the corpus, and requires the TypeScript validator to find
# no error in any book Pagrin.exe wrote. The validator also judges each
# unpacked source: where it rejects the source itself (its own deviations from
# the standard, e.g. `svg` declared for an <img> of an SVG file, which EPUB
# 3.3 allows), only errors that our book adds fail the test. Exits 77
# (reported as skipped) when node or the validator is not installed
# (scripts/setup installs both).
#   epubcheck_ts_books.sh PAGRIN_EXE CORPUS_DIR
set -u
exe=$1 corpus=$2
here=$(cd "$(dirname "$0")" && pwd)
tsdir=${FOLVANE_EPUBCHECK_TS:-$HOME/.cache/folvane/epubcheck-ts}
if ! command -v node >/dev/null || [ ! -d "$tsdir/node_modules/@likecoin/epubcheck-ts" ]; then
    echo "SKIP: node or epubcheck-ts missing (looked in $tsdir; run scripts/setup)"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$exe" "$scratch/Pagrin.exe"
failed=0 books=() sources=()

compile() { # source-folder package
    if "$scratch/Pagrin.exe" "$2" >/dev/null 2>&1; then
        books+=("${2%.*}.epub")
        sources+=("$1")
    else
        echo "FAIL $(basename "$1"): not compiled"; cat "$scratch/Pagrin.log"; failed=1
    fi
}

for case in "$corpus"/epubcheck-epub3/*/*-valid/ "$corpus"/epubcheck-epub3/*/*-warning/; do
    [ -d "$case" ] || continue
    name=$(basename "$case")
    cp -r "$case" "$scratch/$name"
    chmod -R u+w "$scratch/$name"
    opf=$(sed -n 's/.*full-path="\([^"]*\)".*/\1/p' "$scratch/$name/META-INF/container.xml" | head -1)
    compile "$case" "$scratch/$name/$opf"
done
for book in "$corpus"/standardebooks/*/; do
    [ -d "$book" ] || continue
    name=$(basename "$book")
    mkdir -p "$scratch/se/$name"
    cp -r "$book/src/epub" "$scratch/se/$name/"
    chmod -R u+w "$scratch/se/$name"
    compile "$book/src" "$scratch/se/$name/epub/content.opf"
done
[ ${#books[@]} -gt 0 ] || { echo "FAIL: no book written"; exit 1; }

node "$here/tsjudge.cjs" "$tsdir" "${books[@]}" "${sources[@]}" >"$scratch/verdicts" 2>&1
mapfile -t lines <"$scratch/verdicts"
if [ ${#lines[@]} -ne $((2 * ${#books[@]})) ]; then
    echo "FAIL: the validator did not judge every book"; cat "$scratch/verdicts"; exit 1
fi
serious() { grep -oE '(ERROR|FATAL)\([A-Z0-9-]+\)' <<<"$1" | sort -u; }
for i in "${!books[@]}"; do
    book=${lines[$i]} source=${lines[$((i + ${#books[@]}))]}
    read -r verdict path ids <<<"$book"
    path=${path#"$scratch"/}
    case $verdict in
    valid | warning) echo "ok   $path $verdict $ids"; continue ;;
    crashed) echo "FAIL $path: the validator crashed: $ids"; failed=1; continue ;;
    esac
    added=$(comm -23 <(serious "$book") <(serious "$source"))
    if [ -n "$added" ]; then
        echo "FAIL $path $verdict $ids (not on the source: $(echo $added))"; failed=1
    else
        echo "ok   $path $verdict $ids (the validator reports the same on the unpacked source)"
    fi
done
exit $failed
