#!/bin/bash
# A real run's page in a real browser: folvane-publish runs over corpus books and failing
# packages of several status families with --json and --html, and check_report_page.js,
# in headless chromium, checks the page against the JSON report (figures, failure-log links,
# filter, sorting, console) and runs axe-core's WCAG A/AA rules on it.
#   test_report_page.sh FOLVANE_PUBLISH PAGRIN_EXE CORPUS_DIR [SCREENSHOT.png]
# Chromium refuses to run as root: as root the browser runs as nobody.
set -u
publish=$1 pagrin=$2 corpus=$3 screenshot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

command -v chromium >/dev/null || skip "no chromium (scripts/setup installs it)"
command -v node >/dev/null || fail "chromium without node: scripts/setup installs both"
if [ "$(id -u)" -eq 0 ]; then
  modules=${FOLVANE_AXE:-/opt/folvane/axe}/node_modules
else
  modules=${FOLVANE_AXE:-$HOME/.cache/folvane/axe}/node_modules
fi
[ -f "$modules/axe-core/axe.min.js" ] && [ -d "$modules/puppeteer-core" ] ||
  fail "axe-core or puppeteer-core missing in $modules: run scripts/setup"
[ -d "$corpus/standardebooks" ] || fail "no corpus at $corpus"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/app" "$work/tool" "$work/books" "$work/home"
cp "$publish" "$work/app/folvane-publish"
cp "$pagrin" "$work/tool/Pagrin.exe"
rules="$(dirname "$pagrin")/pagrin-rules.json"
[ -f "$rules" ] || fail "no pagrin-rules.json beside $pagrin"
cp "$rules" "$work/tool/"

# The corpus books publish; the first failing cases of every area give failures of several
# families (and accessibility findings, which the valid books carry too).
for book in "$corpus"/standardebooks/*/; do
  cp -r "$book" "$work/books/"
done
for area in "$corpus"/epubcheck-epub3/*/; do
  find "$area" -mindepth 1 -maxdepth 1 -type d -name '*-error' | sort | head -2 |
    while read -r case; do cp -r "$case" "$work/books/"; done
done
find "$corpus/epubcheck-epub2" -mindepth 1 -maxdepth 1 -type d -name '*-error' | sort | head -3 |
  while read -r case; do cp -r "$case" "$work/books/"; done
# A package that is not even XML, under a name that needs escaping in a link.
mkdir -p "$work/books/broken #1"
printf '<package' >"$work/books/broken #1/package.opf"

cd "$work" || exit 1
app/folvane-publish --tool-folder tool --subfolders -j 2 --json run.json --html run.html books \
  >publish.out 2>&1
status=$?
[ $status -eq 1 ] || { cat publish.out; fail "folvane-publish exited $status, expected 1 (some failed)"; }
[ -s run.html ] || fail "no page written"
grep -q '"outcome": "published"' run.json || fail "no package published: the corpus books should"

cp "$here/check_report_page.js" "$work/"
chmod -R a+rX "$work"
run=(env HOME="$work/home" TMPDIR="$work/home" NODE_PATH="$modules" node "$work/check_report_page.js"
  "$work/run.html" "$work/run.json")
[ -n "$screenshot" ] && run+=("$work/home/shot.png")
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work/home"
  runuser -u nobody -- "${run[@]}" || fail "the page does not agree with the report (above)"
else
  "${run[@]}" || fail "the page does not agree with the report (above)"
fi
[ -z "$screenshot" ] || cp "$work/home/shot.png" "$screenshot"
echo "ok: $(grep -c '<tr data-outcome' run.html) rows checked"
