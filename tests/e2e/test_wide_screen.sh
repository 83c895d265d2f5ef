#!/usr/bin/env bash
# On a screen 1600 pixels wide everything doubles, the saved position is kept, and the
# enlargement does not compound from one start to the next.
source "$(dirname "$0")/e2e_lib.sh"
start_x 1600x1200
settings="$APP_DIR/Folvane.ini"
printf 'FormHeight=432\r\nFormLeft=40\r\nFormTop=30\r\nFormWidth=597\r\nIncludeSubfolders=True\r\nPagrinPath=\r\nPath=\r\n' >"$settings"
for round in 1 2; do
  start_app "$1"
  geometry=$(xdotool getwindowgeometry "$MAIN_WIN")
  echo "$geometry" | grep -q "Position: 40,30" || fail "round $round: position not kept: $geometry"
  echo "$geometry" | grep -q "Geometry: 1194x864" || fail "round $round: not doubled: $geometry"
  menu_exit
  wait_exit
  grep -q $'^FormWidth=597\r$' "$settings" || fail "round $round: $(cat -A "$settings")"
  grep -q $'^FormHeight=432\r$' "$settings" || fail "round $round: $(cat -A "$settings")"
done
echo "wide screen: ok"
