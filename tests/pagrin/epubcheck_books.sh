#!/usr/bin/env bash
# ctest entry: compiles each real book of the corpus and requires epubcheck to
# find no error in what Pagrin.exe wrote.
#   epubcheck_books.sh PAGRIN_EXE JAVA EPUBCHECK_JAR CORPUS_DIR
#
# One message is tolerated: epubcheck 4.2.x predates the 2022 HTML change that
# allows <p> inside <hgroup> (Standard Ebooks' chapter headings use it), and
# reports it as RSC-005. The book carries the source files unchanged, so this
# is the validator's schema, not our packing. Any other error fails the test.
set -u
hgroup='ERROR\(RSC-005\): .*Error while parsing file: element "p" not allowed here; expected the element end-tag or element "h1", "h2", "h3", "h4", "h5", "h6", "script" or "template"$'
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
    "$java" -jar "$jar" "$scratch/$name/epub/content.epub" >"$scratch/$name.out" 2>&1
    errors=$(grep -E '^(ERROR|FATAL)' "$scratch/$name.out" | grep -vE "$hgroup")
    tolerated=$(grep -cE "$hgroup" "$scratch/$name.out")
    if ! grep -q 'Messages:' "$scratch/$name.out"; then
        echo "FAIL $name: epubcheck did not run"; cat "$scratch/$name.out"; failed=1
    elif [ -n "$errors" ]; then
        echo "FAIL $name: epubcheck found errors"; echo "$errors"; failed=1
    else
        echo "ok   $name (tolerated <p> in <hgroup> reports: $tolerated)"
    fi
done
exit $failed
