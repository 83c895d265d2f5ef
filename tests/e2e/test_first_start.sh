#!/usr/bin/env bash
# First start in an empty program folder: the settings file is created, the window sits at
# its designed place, and Exit writes the settings once more with the same content.
source "$(dirname "$0")/e2e_lib.sh"
start_x
sleep 0.01
start_app "$1"

settings="$APP_DIR/Folvane.ini"
expected='FormHeight=432\r\nFormLeft=130\r\nFormTop=97\r\nFormWidth=597\r\nIncludeSubfolders=True\r\nPagrinPath=\r\nPath=\r\n'
expect_file "$settings" "$expected"
geometry=$(xdotool getwindowgeometry "$MAIN_WIN")
echo "$geometry" | grep -q "Position: 130,97" || fail "window not at 130,97: $geometry"
echo "$geometry" | grep -q "Geometry: 597x432" || fail "window not 597x432: $geometry"

if [ -n "${FOLVANE_SCREENSHOT:-}" ]; then
  import -window root -crop 597x432+130+97 "$FOLVANE_SCREENSHOT"
fi

before=$(stat -c %y "$settings")
menu_exit
wait_exit
after=$(stat -c %y "$settings")
[ "$before" != "$after" ] || fail "Exit did not write the settings file"
# The fallback to the program's folder reaches the file at this save.
expect_file "$settings" "FormHeight=432\r\nFormLeft=130\r\nFormTop=97\r\nFormWidth=597\r\nIncludeSubfolders=True\r\nPagrinPath=$APP_DIR/\r\nPath=$APP_DIR/\r\n"

# A left edge of -4 round-trips through the next start.
printf 'FormHeight=432\r\nFormLeft=-4\r\nFormTop=50\r\nFormWidth=597\r\nIncludeSubfolders=False\r\nPagrinPath=\r\nPath=\r\n' >"$settings"
start_app "$1"
geometry=$(xdotool getwindowgeometry "$MAIN_WIN")
echo "$geometry" | grep -q "Position: -4,50" || fail "window not restored at -4,50: $geometry"
menu_exit
wait_exit
grep -q $'^FormLeft=-4\r$' "$settings" || fail "FormLeft=-4 not kept: $(cat -A "$settings")"
grep -q $'^IncludeSubfolders=False\r$' "$settings" || fail "IncludeSubfolders lost"
echo "first start: ok"
