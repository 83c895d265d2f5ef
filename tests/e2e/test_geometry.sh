#!/usr/bin/env bash
# Three starts in a row keep the saved geometry and the window's place and size exactly, with
# a window manager (openbox, E2E_WM=openbox) and without one, at scale 1 and on a wide screen
# (E2E_SCREEN). Between starts the window is closed by its close box (the window manager's
# close request) or by Exit. The centred dialogs sit by their outer size, frame included.
source "$(dirname "$0")/e2e_lib.sh"
screen=${E2E_SCREEN:-800x600}
start_x "$screen"
if [ "${E2E_WM:-}" = openbox ]; then
  start_wm
fi
settings="$APP_DIR/Folvane.ini"
scale_num=1
screen_width=${screen%x*}
screen_height=${screen#*x}
client_w=597 client_h=432
if [ "$screen_width" -gt 800 ]; then
  client_w=$((597 * screen_width / 800)) client_h=$((432 * screen_width / 800))
fi

# Waits until the window manager has framed the window (no wait without one), then a little
# longer, so that any late move the program makes has happened before we look.
settle() {
  if [ -n "$WM_PID" ]; then
    for _ in $(seq 100); do
      xprop -id "$MAIN_WIN" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
      sleep 0.05
    done
  fi
  sleep 0.5
}

close_window() {
  if [ -n "$WM_PID" ] && [ "$1" = closebox ]; then
    wmctrl -i -c "$MAIN_WIN"
  else
    menu_exit
  fi
}

check_rounds() {
  local first=$1 round outer client ref_outer= ref_client=
  for round in 1 2 3; do
    start_app "$APP"
    settle
    outer=$(outer_geometry "$MAIN_WIN")
    client=$(xdotool getwindowgeometry "$MAIN_WIN" | sed -n 's/.*Geometry: *//p')
    [ "$client" = "${client_w}x${client_h}" ] ||
      fail "start $round ($first): the window is $client, not ${client_w}x${client_h}"
    if [ -z "$ref_outer" ]; then
      ref_outer=$outer ref_client=$client
    fi
    [ "$outer" = "$ref_outer" ] || fail "start $round ($first): window at $outer, first start at $ref_outer"
    read -r ol ot _ _ <<<"$outer"
    grep -q $'^FormLeft='"$ol"$'\r$' "$settings" && grep -q $'^FormTop='"$ot"$'\r$' "$settings" ||
      fail "start $round ($first): frame at $ol,$ot but the file says $(tr -d '\r' <"$settings" | grep -E 'FormLeft|FormTop' | xargs)"
    close_window $([ $((round % 2)) -eq 1 ] && echo closebox || echo exit)
    wait_exit
    cp "$settings" "$E2E_TMP/after.$round"
    if [ "$round" -gt 1 ]; then
      cmp -s "$E2E_TMP/after.1" "$E2E_TMP/after.$round" ||
        fail "start $round ($first): the settings file changed:
$(diff <(tr -d '\r' <"$E2E_TMP/after.1") <(tr -d '\r' <"$E2E_TMP/after.$round"))"
    fi
  done
  grep -q $'^FormWidth=597\r$' "$settings" && grep -q $'^FormHeight=432\r$' "$settings" ||
    fail "($first) the saved size is not the window's own: $(tr -d '\r' <"$settings" | xargs)"
}

APP=$1
# From a first start in an empty folder (the designed place), then from a saved place near
# the screen's corner and from one partly off the screen.
check_rounds "first start"
for place in "40 30" "-4 50"; do
  read -r left top <<<"$place"
  printf 'FormHeight=432\r\nFormLeft=%s\r\nFormTop=%s\r\nFormWidth=597\r\nIncludeSubfolders=True\r\nPagrinPath=\r\nPath=\r\n' \
    "$left" "$top" >"$settings"
  check_rounds "saved at $left,$top"
  grep -q $'^FormLeft='"$left"$'\r$' "$settings" && grep -q $'^FormTop='"$top"$'\r$' "$settings" ||
    fail "the place $left,$top was not kept: $(tr -d '\r' <"$settings" | xargs)"
done

# The About box is centred over the main window by both outer sizes, frames included.
start_app "$APP"
settle
click_at 30 10
sleep 0.3
xdotool key Down Down Return
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^About Folvane 1.0$' | head -n1) ||
  fail "the About box did not open"
sleep 0.7
read -r ml mt mw mh <<<"$(outer_geometry "$MAIN_WIN")"
read -r al at aw ah <<<"$(outer_geometry "$about")"
want_l=$((ml + (mw - aw) / 2)) want_t=$((mt + (mh - ah) / 2))
[ $((want_l + aw)) -le "$screen_width" ] || want_l=$((screen_width - aw - 20))
[ "$want_l" -ge 0 ] || want_l=20
[ $((want_t + ah)) -le "$screen_height" ] || want_t=$((screen_height - ah - 20))
[ "$want_t" -ge 0 ] || want_t=20
[ "$al $at" = "$want_l $want_t" ] ||
  fail "About box at $al,$at (outer ${aw}x$ah), centred over $ml,$mt ${mw}x$mh would be $want_l,$want_t"
xdotool key Escape
sleep 0.3
menu_exit
wait_exit
echo "geometry (${E2E_WM:-no window manager}, $screen): ok"
