#!/usr/bin/env bash
# Cheap checks of the accessibility agreement bench's own inputs, without the checker:
# - the variant generator is deterministic by seed, and another seed gives other packages;
# - every variant is a package Pagrin compiles, or refuses only for accessibility or for the
#   document title it was made to break: a variant broken in some other way would measure
#   nothing about accessibility;
# - the rule map names each rule once, only rule ids Pagrin has, and every accessibility rule.
#
#   a11y_bench_tables.sh PAGRIN.EXE PAGRIN-RULES
set -euo pipefail
exe=$1
rules_tool=$2
bench=$(cd "$(dirname "$0")/../../bench/pagrin" && pwd)
command -v node >/dev/null || { echo "skipped: node is missing" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

tree_hash() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-64); }
node "$bench/a11y-variants.cjs" "$work/a" 7 2 >"$work/a.list"
node "$bench/a11y-variants.cjs" "$work/b" 7 2 >"$work/b.list"
node "$bench/a11y-variants.cjs" "$work/c" 8 2 >"$work/c.list"
if ! cmp -s "$work/a.list" "$work/b.list" || [ "$(tree_hash "$work/a")" != "$(tree_hash "$work/b")" ]; then
  echo "FAIL: the same seed gave different variants"; fail=1
fi
if [ "$(tree_hash "$work/a")" = "$(tree_hash "$work/c")" ]; then
  echo "FAIL: another seed gave the same variants"; fail=1
fi
count=$(wc -l <"$work/a.list")
[ "$count" -ge 50 ] || { echo "FAIL: one round gives only $((count / 2)) variants"; fail=1; }

mkdir "$work/tool"
cp "$exe" "$work/tool/Pagrin.exe"
while IFS=$'\t' read -r name _; do
  "$work/tool/Pagrin.exe" "$work/a/$name/EPUB/package.opf" >/dev/null 2>&1 || true
  status=$(head -1 "$work/tool/Pagrin.log" | tr -d '\r')
  case $status in
  "[ERROR_NONE]" | "[ERROR_ACCESSIBILITY]") ;;
  *)
    if ! [[ $name == title-* ]] || grep -v '^\[' "$work/tool/Pagrin.log" | grep -v '\[accessibility-' | grep -qv '\[markup-title-'; then
      echo "FAIL: variant $name: Pagrin says $status"
      sed -n '2,4p' "$work/tool/Pagrin.log"
      fail=1
    fi
    ;;
  esac
done <"$work/a.list"

"$rules_tool" | sed -n 's/^| `\([a-z0-9-]*\)` |.*/\1/p' | sort -u >"$work/known"
grep -v '^#' "$bench/a11y-rule-map.tsv" | cut -f1 | sort | uniq -d | while read -r r; do
  echo "FAIL: the rule map names $r twice"
done | tee "$work/dups"
[ -s "$work/dups" ] && fail=1
grep -v '^#' "$bench/a11y-rule-map.tsv" | cut -f1,3 | tr '\t,' '\n\n' | sort -u >"$work/mapped"
missing=$(comm -23 "$work/mapped" "$work/known")
[ -z "$missing" ] || { echo "FAIL: the rule map names ids Pagrin does not have:" $missing; fail=1; }
unmapped=$(comm -13 "$work/mapped" <(grep "^accessibility-" "$work/known"))
[ -z "$unmapped" ] || { echo "FAIL: accessibility rules missing from the rule map:" $unmapped; fail=1; }
exit $fail
