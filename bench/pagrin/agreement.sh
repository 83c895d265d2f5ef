#!/usr/bin/env bash
# Compiles every package of the shared corpus with Pagrin.exe and has epubcheck
# judge each book written, printing one Markdown table row per case.
#
#   bench/pagrin/agreement.sh [path/to/Pagrin.exe]
#
# The corpus is read-only input: each case is copied to a scratch folder first,
# since the compiler writes the book beside the package.
set -u
here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-${PAGRIN:-$here/../../build/bin/Pagrin.exe}}
corpus=${PAGRIN_CORPUS:-/work/shared/corpus}
jar=${EPUBCHECK_JAR:-/usr/share/java/epubcheck.jar}
[ -x "$exe" ] || { echo "Pagrin.exe not found: $exe (pass its path)" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$exe" "$scratch/Pagrin.exe"

# epubcheck's verdict from its own output: the worst message level seen.
judge() {
    local out
    out=$(java -jar "$jar" "$1" 2>&1)
    if grep -q '^FATAL' <<<"$out"; then echo fatal
    elif grep -q '^ERROR' <<<"$out"; then echo error
    elif grep -q '^WARNING' <<<"$out"; then echo warning
    else echo valid; fi
    grep -E '^(FATAL|ERROR|WARNING)' <<<"$out" | sed -E 's/^([A-Z]+\([A-Z0-9-]+\)).*/\1/' |
        sort -u | tr '\n' ' ' >"$scratch/codes"
}

row() { # case expected package
    local name=$1 expected=$2 opf=$3
    "$scratch/Pagrin.exe" "$opf" >/dev/null 2>&1
    local rc=$?
    local status
    status=$(head -1 "$scratch/Pagrin.log" | tr -d '\r')
    local book="${opf%.*}.epub" check="-" codes=""
    if [ $rc -eq 0 ] && [ -f "$book" ]; then
        check=$(judge "$book")
        codes=$(cat "$scratch/codes")
    fi
    printf '| %s | %s | %s | %s | %s |\n' "$name" "$expected" "$status" "$check" "$codes"
}

echo "| case | expected (corpus) | Pagrin status | epubcheck on our book | epubcheck messages |"
echo "|---|---|---|---|---|"
for book in "$corpus"/standardebooks/*/; do
    name=$(basename "$book")
    mkdir -p "$scratch/se/$name"
    cp -r "$book/src/epub" "$scratch/se/$name/"
    chmod -R u+w "$scratch/se/$name"
    row "$name" valid "$scratch/se/$name/epub/content.opf"
done
for case in "$corpus"/epubcheck-epub2/*/; do
    name=$(basename "$case")
    expected=${name##*-}
    case $expected in valid | warning | error | fatal) ;; *) expected=valid ;; esac
    cp -r "$case" "$scratch/$name"
    chmod -R u+w "$scratch/$name"
    row "$name" "$expected" "$scratch/$name/OPS/package.opf"
done
