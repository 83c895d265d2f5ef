#!/bin/sh
# Redraws the About box picture (100 x 191): a night-blue gradient, a lamp, an open book and
# a small stack of books. Needs ImageMagick 6; the result is committed, the build only
# embeds it.
set -e
cd "$(dirname "$0")"
convert -size 100x191 gradient:'#1d3b5a'-'#4f8a8b' \
  -fill 'rgba(232,200,114,0.18)' -stroke none -draw "circle 50,40 50,22" \
  -fill 'rgba(232,200,114,0.35)' -draw "circle 50,40 50,29" \
  -fill '#e8c872' -draw "circle 50,40 50,34" \
  -fill '#f4efe2' -stroke '#2b2b2b' -strokewidth 1 \
  -draw "polygon 18,118 50,126 50,78 18,70" \
  -draw "polygon 82,118 50,126 50,78 82,70" \
  -fill none -stroke '#b9ad92' -strokewidth 1 \
  -draw "line 23,80 45,85" -draw "line 23,88 45,93" -draw "line 23,96 45,101" -draw "line 23,104 45,109" \
  -draw "line 55,85 77,80" -draw "line 55,93 77,88" -draw "line 55,101 77,96" -draw "line 55,109 77,104" \
  -stroke '#8c2f39' -strokewidth 2 -draw "line 50,78 50,126" \
  -stroke none -fill '#8c2f39' -draw "rectangle 22,150 78,157" \
  -fill '#3f6e5a' -draw "rectangle 26,158 74,165" \
  -fill '#c99a3d' -draw "rectangle 20,166 80,173" \
  -quality 90 -strip AboutPicture.jpg
