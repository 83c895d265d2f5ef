#!/usr/bin/env bash
# ctest entry: compiles each real book of the corpus and requires epubcheck to
# find no error in what Pagrin.exe wrote.
#   epubcheck_books.sh PAGRIN_EXE JAVA EPUBCHECK_JAR CORPUS_DIR
set -u
exe=$1 java=$2 jar=$3 corpus=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$exe" "$scratch/Pagrin.exe"
failed=0
for book in "$corpus"/*/; do
    name=$(basename "$book")
    mkdir -p "$scratch/$name"
    cp -r "$book/src/epub" "$scratch/$name/"
    chmod -R u+w "$scratch/$name"
    if ! "$scratch/Pagrin.exe" "$scratch/$name/epub/content.opf"; then
        echo "FAIL $name: not compiled"; cat "$scratch/Pagrin.log"; failed=1; continue
    fi
    if "$java" -jar "$jar" "$scratch/$name/epub/content.epub" >"$scratch/$name.out" 2>&1 &&
        ! grep -qE '^(ERROR|FATAL)' "$scratch/$name.out"; then
        echo "ok   $name"
    else
        echo "FAIL $name: epubcheck found errors"; grep -E '^(ERROR|FATAL)' "$scratch/$name.out"
        failed=1
    fi
done
exit $failed
