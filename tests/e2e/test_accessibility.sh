#!/usr/bin/env bash
# With Pagrin.ini asking for accessibility failures, the window publishes a conforming corpus
# book and fails a valid book that says nothing about its accessibility, listing it with a
# failure log that names the rules it breaks.
source "$(dirname "$0")/e2e_lib.sh"
pagrin=$2
corpus=${FOLVANE_CORPUS:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/corpus}
[ -d "$corpus/standardebooks" ] || skip "corpus not found at $corpus"

books="$E2E_TMP/books"
mkdir -p "$books/bare"
full=$(find "$corpus/standardebooks" -mindepth 1 -maxdepth 1 -type d | sort | head -n1)
cp -r "$full/src/epub" "$books/full"
cat >"$books/bare/Bare.opf" <<'OPF'
<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>Bare</dc:title>
<dc:language>en</dc:language>
<dc:identifier id="id">urn:uuid:5b0c6a1e-2f0d-4c1e-9a51-0c2d3e4f5a6b</dc:identifier>
<meta property="dcterms:modified">2026-01-01T00:00:00Z</meta>
</metadata>
<manifest>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>
</manifest>
<spine><itemref idref="c1"/></spine>
</package>
OPF
cat >"$books/bare/nav.xhtml" <<'NAV'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en" lang="en">
<head><title>Contents</title></head>
<body><nav epub:type="toc" role="doc-toc" id="toc"><ol><li><a href="c1.xhtml">One</a></li></ol></nav></body>
</html>
NAV
cat >"$books/bare/c1.xhtml" <<'XHTML'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en">
<head><title>One</title></head>
<body><h1>One</h1><p>It was a dark and stormy night.</p></body>
</html>
XHTML

cp "$pagrin" "$APP_DIR/Pagrin.exe"
printf 'AccessibilityFailures=Error\r\n' >"$APP_DIR/Pagrin.ini"
printf 'Path=%s/\r\n' "$books" >"$APP_DIR/Folvane.ini"

start_x
start_app "$1"

# Add folder, then OK in the picker, which opens at the saved folder.
click_at $((468 + 25)) $((68 + 7 + 20))
picker=$(timeout 10 xdotool search --sync --onlyvisible --name '^Add Folder$' | head -n1) ||
  fail "the folder picker did not open"
xdotool mousemove --window "$picker" $((82 + 7)) $((232 + 7)) click 1
sleep 0.5

# Publish ebooks.
click_at $((468 + 36)) $((140 + 7 + 20))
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
click_at 40 $((284 + 5 + 20))
click_at $((468 + 35)) $((340 + 7 + 20))
viewer=$(timeout 10 xdotool search --sync --onlyvisible --name '^View Error Log$' | head -n1) ||
  fail "the log viewer did not open for the accessibility failure"
xdotool mousemove --window "$viewer" $((255 + 13)) $((320 + 7)) click 1
sleep 0.3
menu_exit
wait_exit
echo "accessibility: ok"
