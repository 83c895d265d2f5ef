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
corpus=${PAGRIN_CORPUS:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/corpus}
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

# Why our result differs from the corpus verdict or from epubcheck, where it
# does. Kept here so the table printed is complete.
declare -A why=(
    [p-g-wodehouse_love-among-the-chickens]="epubcheck 4.2.6 predates the 2022 HTML change allowing <p> in <hgroup> (23 RSC-005); files packed unchanged; Pagrin warns"
    [ocf-metainf-container-file-missing-fatal]="container fault in the source; Pagrin writes its own container"
    [ocf-metainf-container-mediatype-invalid-error]="container fault in the source; Pagrin writes its own container"
    [ocf-metainf-container-multiple-opf-error]="container fault in the source; Pagrin writes its own container"
    [ocf-metainf-container-rootfile-full-path-empty-error]="container fault in the source; Pagrin writes its own container"
    [ocf-metainf-container-rootfile-full-path-missing-error]="container fault in the source; Pagrin writes its own container"
    [ocf-mimetype-missing-error]="container fault in the source; Pagrin writes its own mimetype"
    [ocf-mimetype-with-spaces-error]="container fault in the source; Pagrin writes its own mimetype"
    [ocf-opf-missing-fatal]="no package to compile"
    [ocf-filename-with-space-warning]="PKG-010 is only a warning; the %20 href is decoded to the real file name"
    [opf-legacy-oebps12-mediatype-css-warning]="Open eBook 1.x package rewritten as OPF 2.0 with a generated NCX; text/html item packed as XHTML (Pagrin warns)"
    [opf-legacy-oebps12-mediatype-html-warning]="Open eBook 1.x package rewritten as OPF 2.0 with a generated NCX"
    [opf-manifest-item-missing-error]="the case's fault is the <img> to an undeclared file: refused as a broken reference"
    [opf-pagemap-error]="page-map is kept (some readers use it for page numbers); epubcheck 4.2.6's schema has no page-map attribute (RSC-005, on the source too); Pagrin warns"
    [opf-pagemap-ref-not-found-warning]="as above: epubcheck 4.2.6 rejects any page-map attribute, on the source too; Pagrin warns (extension, and dangling reference)"
    [ops-xhtml-script-valid]="the corpus verdict comes from a newer epubcheck; Debian's 4.2.6 reports any script in EPUB 2 as an error (SCP-004), on the source too; files packed unchanged; Pagrin warns"
    [ops-xhtml-unusual-extension-valid]="HTM-014 is only a warning about the .foo extension"
    [opf-manifest-resource-undeclared-usage]="the undeclared file is simply not packed"
)

agreement() { # expected status check name
    local expected=$1 status=$2 check=$3 name=$4
    local compiled=no accepted=no
    [ "$status" = "[ERROR_NONE]" ] && compiled=yes
    case $check in valid | warning) accepted=yes ;; esac
    if [[ $name == ocf-* ]]; then
        if [ $compiled = yes ] && [ $accepted = yes ]; then echo "n/a, book accepted"
        elif [ $compiled = no ]; then echo "n/a, refused"
        else echo "n/a, book REJECTED"; fi
        return
    fi
    case $expected in
    valid | warning) [ $compiled = yes ] && [ $accepted = yes ] && echo agree || echo differ ;;
    *) [ $compiled = no ] && echo agree || echo differ ;;
    esac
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
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$expected" "$status" "$check" \
        "$codes" "$(agreement "$expected" "$status" "$check" "$name")" "${why[$name]:-}"
}

echo "| case | corpus verdict | Pagrin status | epubcheck on our book | epubcheck messages | agreement | why |"
echo "|---|---|---|---|---|---|---|"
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
