#!/usr/bin/env bash
# A run on a desktop with a window manager (openbox): a mixed queue published with the
# bundled compiler, then the log viewer and the Options dialog opened from the window and
# closed again; each window is centred by its outer size, frame included. With
# FOLVANE_SCREENSHOT_DIR set, the README's pictures are taken on the way: the main window
# after a run with failures, the log viewer and the Options dialog.
source "$(dirname "$0")/e2e_lib.sh"
pagrin=$2
corpus=${FOLVANE_CORPUS:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/corpus}
[ -d "$corpus/epubcheck-epub2" ] || { echo "corpus not found at $corpus: skipped"; exit 0; }
shots=${FOLVANE_SCREENSHOT_DIR:-}

books="$E2E_TMP/books"
mkdir -p "$books"
cp -r "$corpus/epubcheck-epub2/minimal" "$books/good"
cp -r "$corpus/epubcheck-epub2/opf-spine-missing-error" "$books/nospine"
cp -r "$corpus/epubcheck-epub2/opf-manifest-item-missing-error" "$books/missing"
mv "$books/good/OPS/package.opf" "$books/good/OPS/Good.opf"
mv "$books/nospine/OPS/package.opf" "$books/nospine/OPS/No Spine.opf"
mv "$books/missing/OPS/package.opf" "$books/missing/OPS/Missing.opf"
cp "$pagrin" "$APP_DIR/Pagrin.exe"
printf 'Path=%s/\r\n' "$books" >"$APP_DIR/Folvane.ini"

start_x
start_wm
start_app "$1"
sleep 0.5
# The application is "Folvane" (the window class a desktop matches with its entry); the
# window's title is "Folvane 2.0".
xprop -id "$MAIN_WIN" WM_CLASS | grep -q '= "folvane", "Folvane"$' ||
  fail "window class: $(xprop -id "$MAIN_WIN" WM_CLASS)"
xprop -id "$MAIN_WIN" _NET_WM_NAME | grep -q '= "Folvane 2.0"$' ||
  fail "title: $(xprop -id "$MAIN_WIN" _NET_WM_NAME)"
grep -qx 'StartupWMClass=Folvane' "$(dirname "$0")/../../resources/org.folvane.Folvane.desktop" ||
  fail "the desktop entry does not name the window class"

snap() { # WINDOW FILE: the window with its frame
  [ -n "$shots" ] || return 0
  local l t w h
  read -r l t w h <<<"$(outer_geometry "$1")"
  import -window root -crop "${w}x$h+$l+$t" +repage "$shots/$2"
}

# Checks that a dialog sits centred on the 800x600 screen by its outer size.
expect_centred_on_screen() {
  local l t w h
  read -r l t w h <<<"$(outer_geometry "$1")"
  [ "$l $t" = "$(((800 - w) / 2)) $(((600 - h) / 2))" ] ||
    fail "$2 at $l,$t (outer ${w}x$h) is not centred on the screen"
}

click_at $((468 + 25)) $((68 + 7 + 20))
picker=$(timeout 10 xdotool search --sync --onlyvisible --name '^Add Folder$' | head -n1) ||
  fail "the folder picker did not open"
sleep 0.7
expect_centred_on_screen "$picker" "the folder picker"
xdotool mousemove --window "$picker" $((82 + 7)) $((232 + 7)) click 1
sleep 0.5
click_at $((468 + 36)) $((140 + 7 + 20))
for _ in $(seq 600); do
  [ -f "$books/good/OPS/Good.epub" ] && [ -f "$APP_DIR/No Spine.err" ] && [ -f "$APP_DIR/Missing.err" ] && break
  sleep 0.1
done
sleep 1.5 # the progress bar's reset after the run
[ -f "$APP_DIR/No Spine.err" ] && [ -f "$APP_DIR/Missing.err" ] || fail "the failures were not logged"
click_at 40 $((284 + 5 + 20)) # first failure log
sleep 0.3
snap "$MAIN_WIN" main-window-failures.png

click_at $((468 + 35)) $((340 + 7 + 20))
viewer=$(timeout 10 xdotool search --sync --onlyvisible --name '^View Error Log$' | head -n1) ||
  fail "the log viewer did not open"
sleep 0.7
expect_centred_on_screen "$viewer" "the log viewer"
snap "$viewer" log-viewer.png
wmctrl -i -c "$viewer" # its close box
sleep 0.5
xdotool search --onlyvisible --name '^View Error Log$' >/dev/null && fail "the close box left the viewer open"

click_at 30 10
sleep 0.3
xdotool key o
options=$(timeout 10 xdotool search --sync --onlyvisible --name '^Options$' | head -n1) ||
  fail "the Options dialog did not open"
sleep 0.7
expect_centred_on_screen "$options" "the Options dialog"
snap "$options" options.png
xdotool mousemove --window "$options" $((174 + 37)) $((104 + 12)) click 1
sleep 0.5
menu_exit
wait_exit
echo "desktop run: ok"
