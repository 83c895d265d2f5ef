#!/usr/bin/env bash
# Peak memory of Pagrin.exe (maximum resident set size from /usr/bin/time -v)
# on packages made here: 50,000 small items, one 1 GB media item, and the
# largest book of the corpus.
#
#   bench/pagrin/memory.sh [path/to/Pagrin.exe]
# Targets: 50,000 small items < 200 MB; 1 GB media item < 64 MB; largest book
# < 3 x its package size + 16 MB.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-${PAGRIN:-$here/../../build/bin/Pagrin.exe}}
corpus=${PAGRIN_CORPUS:-$(cd "$here/../../.." && pwd)/shared/corpus}/standardebooks
[ -x "$exe" ] || { echo "Pagrin.exe not found: $exe (pass its path)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$exe" "$scratch/Pagrin.exe"

opf_head() {
    cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Memory</dc:title>
<dc:language>en</dc:language><dc:identifier id="id">urn:uuid:0</dc:identifier></metadata>
<manifest>
<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>
<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
XML
}
opf_tail() { printf '</manifest>\n<spine toc="ncx"><itemref idref="c"/></spine>\n</package>\n'; }
common_files() {
    cat >"$1/c.xhtml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>c</title></head><body><p id="a">text</p></body></html>
XML
    cat >"$1/toc.ncx" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1"><head><meta name="dtb:uid" content="urn:uuid:0"/></head>
<docTitle><text>m</text></docTitle><navMap><navPoint id="n" playOrder="1"><navLabel><text>c</text></navLabel><content src="c.xhtml#a"/></navPoint></navMap></ncx>
XML
}

# 50,000 small items: a third each of style sheets, pictures and XHTML pages
# (the pages are parsed, the rest only packed).
small="$scratch/small"
mkdir -p "$small/s"
common_files "$small"
{
    opf_head
    for ((i = 0; i < 50000; i++)); do
        case $((i % 3)) in
        0) echo "<item id=\"i$i\" href=\"s/$i.css\" media-type=\"text/css\"/>" ;;
        1) echo "<item id=\"i$i\" href=\"s/$i.png\" media-type=\"image/png\"/>" ;;
        2) echo "<item id=\"i$i\" href=\"s/$i.xhtml\" media-type=\"application/xhtml+xml\"/>" ;;
        esac
    done
    opf_tail
} >"$small/package.opf"
python3 - "$small/s" <<'PY'
import os, sys
d = sys.argv[1]
page = ('<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
        '<head><title>p</title></head><body><p id="x">A small page of text.</p></body></html>\n')
for i in range(50000):
    kind = i % 3
    name = os.path.join(d, f"{i}." + ("css", "png", "xhtml")[kind])
    with open(name, "wb") as f:
        if kind == 0:
            f.write(b"p { margin: 0 %dpx; }\n" % i)
        elif kind == 1:
            f.write(b"\x89PNG\r\n\x1a\n" + os.urandom(200))
        else:
            f.write(page.encode())
PY

# One 1 GB media item (a sparse file: the disk holds little, Pagrin reads it all).
media="$scratch/media"
mkdir -p "$media"
common_files "$media"
{ opf_head; echo '<item id="v" href="film.mp4" media-type="video/mp4"/>'; opf_tail; } >"$media/package.opf"
truncate -s 1G "$media/film.mp4"

largest=$(du -s "$corpus"/*/src/epub | sort -n | tail -1 | cut -f2)
cp -r "$(dirname "$largest")" "$scratch/book"
chmod -R u+w "$scratch/book"

peak() { # prints the peak in MB and checks the run succeeded
    /usr/bin/time -v "$scratch/Pagrin.exe" "$1" 2>"$scratch/time.txt" >/dev/null || true
    head -1 "$scratch/Pagrin.log" | tr -d '\r' >"$scratch/status.txt"
    awk '/Maximum resident set size/ {printf "%.1f", $NF / 1024}' "$scratch/time.txt"
}
report() { # name, peak MB, limit MB
    printf '%-26s peak %7.1f MB  limit %7.1f MB  %s  %s\n' "$1" "$2" "$3" "$(cat "$scratch/status.txt")" \
        "$(awk -v p="$2" -v l="$3" 'BEGIN {print (p < l) ? "ok" : "OVER"}')"
}
p=$(peak "$small/package.opf"); report "50,000 small items" "$p" 200
p=$(peak "$media/package.opf"); rm -f "$media/package.epub"; report "1 GB media item" "$p" 64
size=$(du -sb "$scratch/book/epub" | cut -f1)
p=$(peak "$scratch/book/epub/content.opf")
report "largest corpus book" "$p" "$(echo "3 * $size / 1048576 + 16" | bc -l)"
echo "(package size of the corpus book: $size bytes; peaks from /usr/bin/time -v)"
