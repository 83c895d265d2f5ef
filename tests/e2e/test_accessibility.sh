#!/usr/bin/env bash
# With Pagrin.ini asking for accessibility failures, the window publishes a conforming corpus
# book and fails a valid book that says nothing about its accessibility, listing it with a
# failure log that names the rules it breaks.
source "$(dirname "$0")/e2e_lib.sh"
pagrin=$2
need_corpus standardebooks
full=$(find "$corpus/standardebooks" -mindepth 1 -maxdepth 1 -type d | sort | head -n1)
cp -r "$full/src/epub" "$books/full"
# A valid book that says nothing about its accessibility.
cp -r "$(dirname "$0")/../fixtures/no-accessibility" "$books/bare"

printf 'AccessibilityFailures=Error\r\n' >"$APP_DIR/Pagrin.ini"

publish_saved_folder "$1" "$pagrin" "$books"
for _ in $(seq 600); do
  [ -f "$books/full/content.epub" ] && [ -f "$APP_DIR/Bare.err" ] && break
  sleep 0.1
done
sleep 0.5
[ -f "$books/full/content.epub" ] || fail "the conforming book was not published"
[ ! -f "$APP_DIR/content.err" ] || fail "the conforming book failed: $(cat "$APP_DIR/content.err")"
[ -f "$APP_DIR/Bare.err" ] || fail "no failure log for the book without accessibility metadata"
[ ! -f "$books/bare/Bare.epub" ] || fail "the book without accessibility metadata was published"
head -n1 "$APP_DIR/Bare.err" | grep -q $'^\[ERROR_ACCESSIBILITY\]\r$' ||
  fail "Bare.err: $(cat "$APP_DIR/Bare.err")"
grep -q ': error \[accessibility-access-mode\]: ' "$APP_DIR/Bare.err" ||
  fail "Bare.err names no rule: $(cat "$APP_DIR/Bare.err")"

# The failure is listed: View error log shows it.
view_first_log
menu_exit
wait_exit
echo "accessibility: ok"
