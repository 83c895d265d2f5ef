#!/usr/bin/env bash
# Compiles every EPUB 3 conformance case of the shared corpus (the
# whole-publication cases, the single-document cases wrapped into books, and
# the EPUB 2 cases) with Pagrin.exe and compares the outcome with the verdict in the
# case's folder name: -valid and -warning must compile, -error and -fatal must
# be refused. Prints one row per case, then a table per area.
#
#   bench/pagrin/agreement3.sh [--judge] [--differ] [--documents] [path/to/Pagrin.exe]
#
#   --judge   also runs the TypeScript validator (scripts/setup installs it)
#             on every book written and shows its verdict (about a second a book)
#   --differ  prints only the rows that differ, then the table
#   --documents  only the single-document cases (areas "documents/...")
#
# Environment: PAGRIN (executable), PAGRIN_CORPUS (corpus folder),
# FOLVANE_EPUBCHECK_TS (the validator's install folder).
# The corpus is read-only: each case is copied to a scratch folder first, since
# the compiler writes the book beside the package.
set -u
here=$(cd "$(dirname "$0")" && pwd)
judge=no differ=no only_documents=no exe=
for arg in "$@"; do
    case $arg in
    --judge) judge=yes ;;
    --differ) differ=yes ;;
    --documents) only_documents=yes ;;
    *) exe=$arg ;;
    esac
done
exe=${exe:-${PAGRIN:-$here/../../build/bin/Pagrin.exe}}
corpus=${PAGRIN_CORPUS:-$(cd "$here/../../.." && pwd)/shared/corpus}
tsdir=${FOLVANE_EPUBCHECK_TS:-$HOME/.cache/folvane/epubcheck-ts}
ts=$tsdir/node_modules/.bin/epubcheck-ts
[ -x "$exe" ] || { echo "Pagrin.exe not found: $exe (pass its path)" >&2; exit 2; }
if [ $judge = yes ] && [ ! -x "$ts" ]; then
    echo "epubcheck-ts not found in $tsdir (run scripts/setup)" >&2
    exit 2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$exe" "$scratch/Pagrin.exe"

# The package a reader would open: the first rootfile of container.xml.
rootfile() {
    sed -n 's/.*full-path="\([^"]*\)".*/\1/p' "$1/META-INF/container.xml" 2>/dev/null | head -1
}

# The validator's verdict on a book: the worst level it reports.
tsverdict() {
    rm -f "$scratch/ts.json"
    (cd "$tsdir" && timeout 120 "$ts" "$1" --quiet --json "$scratch/ts.json" >/dev/null 2>&1)
    [ -s "$scratch/ts.json" ] || { echo "did-not-run"; return; }
    node -e '
        const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
        const ms = (r.messages || []).filter(m => /^(fatal|error|warning)$/i.test(m.severity));
        const lv = ms.map(m => m.severity.toLowerCase());
        const ids = [...new Set(ms.map(m => m.ID))].join(",");
        const v = lv.includes("fatal") ? "fatal" : lv.includes("error") ? "error"
            : lv.includes("warning") ? "warning" : "valid";
        console.log(ids ? v + " (" + ids + ")" : v);' "$scratch/ts.json" 2>/dev/null || echo "unreadable"
}

declare -A total agreed
areas=()
rows=0 disagreements=0

one() { # area name folder-in-scratch package-relative-path
    local area=$1 name=$2 dir=$3 opf=$4
    local expected=${name##*-}
    case $expected in valid | warning | error | fatal) ;; *) expected=valid ;; esac
    rm -f "$scratch/Pagrin.log"
    local status="(no package)" book=""
    if [ -n "$opf" ] && [ -f "$dir/$opf" ]; then
        "$scratch/Pagrin.exe" "$dir/$opf" >/dev/null 2>&1
        status=$(head -1 "$scratch/Pagrin.log" 2>/dev/null | tr -d '\r')
        book="$dir/${opf%.*}.epub"
    fi
    local compiled=no verdict=agree
    [ "$status" = "[ERROR_NONE]" ] && [ -f "$book" ] && compiled=yes
    case $expected in
    valid | warning) [ $compiled = yes ] || verdict=DIFFER ;;
    *) [ $compiled = no ] || verdict=DIFFER ;;
    esac
    local warned=""
    if [ "$expected" = warning ] && [ $compiled = yes ]; then
        grep -q ': warning \[' "$scratch/Pagrin.log" && warned="warning listed" || warned="NO WARNING LISTED"
    fi
    local judged=""
    if [ $judge = yes ] && [ $compiled = yes ]; then judged=$(tsverdict "$book"); fi
    [[ -v total[$area] ]] || { areas+=("$area"); total[$area]=0; agreed[$area]=0; }
    total[$area]=$((total[$area] + 1))
    rows=$((rows + 1))
    if [ $verdict = agree ]; then
        agreed[$area]=$((agreed[$area] + 1))
    else
        disagreements=$((disagreements + 1))
    fi
    if [ $differ = no ] || [ $verdict != agree ]; then
        printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$area" "$name" "$expected" "$status" \
            "$verdict" "$warned" "$judged"
    fi
}

echo "| area | case | expected | Pagrin status | agreement | warning | epubcheck-ts on our book |"
echo "|---|---|---|---|---|---|---|"
suite() { # folder-of-areas area-prefix
    local areadir area case name
    for areadir in "$1"/*/; do
        [ -d "$areadir" ] || continue
        area=$2$(basename "$areadir")
        for case in "$areadir"*/; do
            name=$(basename "$case")
            cp -r "$case" "$scratch/$name"
            chmod -R u+w "$scratch/$name"
            one "$area" "$name" "$scratch/$name" "$(rootfile "$scratch/$name")"
            rm -rf "${scratch:?}/$name"
        done
    done
}
if [ $only_documents = no ]; then
    suite "$corpus"/epubcheck-epub3 ""
fi
suite "$corpus"/epubcheck-epub3-documents documents/
# EPUB 2: the container cases are about a container Pagrin writes itself, so
# they say nothing about the compiler's verdict and are left out.
if [ $only_documents = no ]; then
    for case in "$corpus"/epubcheck-epub2/*/; do
        name=$(basename "$case")
        [[ $name == ocf-* ]] && continue
        cp -r "$case" "$scratch/$name"
        chmod -R u+w "$scratch/$name"
        one epub2 "$name" "$scratch/$name" "$(rootfile "$scratch/$name")"
        rm -rf "${scratch:?}/$name"
    done
fi

echo
echo "| area | cases | agree | agreement |"
echo "|---|---:|---:|---:|"
sum=0 sumok=0 sum3=0 sumok3=0 sumd=0 sumokd=0
for area in "${areas[@]}"; do
    t=${total[$area]} a=${agreed[$area]}
    printf '| %s | %d | %d | %d.%d%% |\n' "$area" "$t" "$a" $((a * 100 / t)) $((a * 1000 / t % 10))
    sum=$((sum + t)) sumok=$((sumok + a))
    case $area in
    epub2) ;;
    documents/*) sumd=$((sumd + t)) sumokd=$((sumokd + a)) ;;
    *) sum3=$((sum3 + t)) sumok3=$((sumok3 + a)) ;;
    esac
done
if [ $sum3 -gt 0 ]; then
    printf '| all EPUB 3 publications | %d | %d | %d.%d%% |\n' $sum3 $sumok3 \
        $((sumok3 * 100 / sum3)) $((sumok3 * 1000 / sum3 % 10))
fi
if [ $sumd -gt 0 ]; then
    printf '| all EPUB 3 documents | %d | %d | %d.%d%% |\n' $sumd $sumokd \
        $((sumokd * 100 / sumd)) $((sumokd * 1000 / sumd % 10))
fi
printf '| all | %d | %d | %d.%d%% |\n' $sum $sumok $((sumok * 100 / sum)) $((sumok * 1000 / sum % 10))
