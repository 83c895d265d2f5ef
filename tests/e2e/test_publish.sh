#!/usr/bin/env bash
# Publishes a small mixed queue with the bundled compiler in the real window: Add folder
# (the folder picker opens at the saved folder; OK), Publish, then Exit. The good packages
# become e-books, exactly the broken ones get failure logs and are listed, and the run's page
# is left beside the logs.
source "$(dirname "$0")/e2e_lib.sh"
pagrin=$2
need_corpus epubcheck-epub2
cp -r "$corpus/epubcheck-epub2/minimal" "$books/good"
cp -r "$corpus/epubcheck-epub2/opf-spine-missing-error" "$books/nospine"
cp -r "$corpus/epubcheck-epub2/opf-manifest-item-missing-error" "$books/missing"
mv "$books/nospine/OPS/package.opf" "$books/nospine/OPS/NoSpine.opf"
mv "$books/missing/OPS/package.opf" "$books/missing/OPS/Missing.opf"
mv "$books/good/OPS/package.opf" "$books/good/OPS/Good.opf"

cp "$(dirname "$pagrin")/pagrin-rules.json" "$APP_DIR/"
publish_saved_folder "$1" "$pagrin" "$books"
for _ in $(seq 600); do
  [ -f "$books/good/OPS/Good.epub" ] && [ -f "$APP_DIR/NoSpine.err" ] && [ -f "$APP_DIR/Missing.err" ] &&
    [ -f "$APP_DIR/last-run.html" ] && break
  sleep 0.1
done
sleep 0.5
[ -f "$books/good/OPS/Good.epub" ] || fail "the good package was not published"
[ ! -f "$APP_DIR/Good.err" ] || fail "the good package got a failure log"
[ -f "$APP_DIR/NoSpine.err" ] || fail "no failure log for the package without a spine"
[ -f "$APP_DIR/Missing.err" ] || fail "no failure log for the package with a missing file"
head -n1 "$APP_DIR/NoSpine.err" | grep -q '^\[ERROR_' || fail "NoSpine.err: $(cat "$APP_DIR/NoSpine.err")"
[ ! -f "$books/nospine/OPS/NoSpine.epub" ] || fail "a broken package was turned into a book"
[ ! -f "$APP_DIR/log.txt" ] || fail "log.txt was left in the tool folder"
page=$APP_DIR/last-run.html
[ -f "$page" ] || fail "no last-run.html beside the failure logs"
for row in '<tr data-outcome="published"><th scope="row"><span class="o o-published">published</span></th><td class="n">1</td>' \
  '<tr data-outcome="failed"><th scope="row"><span class="o o-failed">failed</span></th><td class="n">2</td>' \
  '<a class="log" href="NoSpine.err">' '<a class="log" href="Missing.err">' \
  "<a class=\"book\" href=\"$(realpath -s -m --relative-to="$APP_DIR" "$books/good/OPS/Good.epub")\">"; do
  grep -qF "$row" "$page" || fail "last-run.html lacks $row"
done
# The rules are named with the compiler's statements, from the rule table beside it.
grep -q '<tr data-rule="[a-z-]*"><th scope="row"><code>[a-z-]*</code></th><td>\[ERROR_[A-Z_]*\]</td>' "$page" ||
  fail "last-run.html names no rule's family"

menu_exit
wait_exit
grep -q "^Path=$books/"$'\r$' "$APP_DIR/Folvane.ini" || fail "Path not kept: $(cat -A "$APP_DIR/Folvane.ini")"

# The failures are listed again at the next start: View error log is then enabled, which
# the log viewer shows for the current item.
start_app "$1"
view_first_log
menu_exit
wait_exit
echo "publish: ok"
