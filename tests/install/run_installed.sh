#!/usr/bin/env bash
# The ordinary user's part of test_package.sh: starts the installed /usr/bin/folvane under a
# private Xvfb with openbox, queues the books' folder with Add folder (the picker opens at the
# saved folder; OK), publishes, waits for the book and the failure log, and exits by the menu.
# With "open-with PATH...", the program is started by its desktop entry's Exec line with the
# paths instead, as a file manager starts it, and must queue them with no message box.
source "$(dirname "$0")/../e2e/e2e_lib.sh"
books=$1
mode=${2:-}
data="$HOME/.local/share/folvane"
start_x
start_wm
if [ "$mode" = open-with ]; then
  shift 2
  # %F is the files given, each one argument.
  exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.folvane.Folvane.desktop)
  [ "$exec_line" = "folvane %F" ] || fail "the desktop entry runs '$exec_line'"
  (cd "$HOME" && exec folvane "$@" >"$E2E_TMP/app.log" 2>&1) &
else
  (cd "$HOME" && exec /usr/bin/folvane >"$E2E_TMP/app.log" 2>&1) &
fi
APP_PID=$!
MAIN_WIN=$(timeout 20 xdotool search --sync --onlyvisible --name '^Folvane 2.0$' | head -n1) ||
  fail "the main window did not appear: $(cat "$E2E_TMP/app.log")"
sleep 0.5
if [ "$mode" = open-with ]; then
  sleep 1
  boxes=$(xdotool search --onlyvisible --name '^(Information|Folvane 2.0)$' | grep -vx "$MAIN_WIN" || true)
  [ -z "$boxes" ] || fail "a message box opened at start-up"
else
  click_at $((468 + 25)) $((68 + 7 + 20))
  picker=$(timeout 10 xdotool search --sync --onlyvisible --name '^Add Folder$' | head -n1) ||
    fail "the folder picker did not open"
  sleep 0.3
  xdotool mousemove --window "$picker" $((82 + 7)) $((232 + 7)) click 1
  sleep 0.5
fi
click_at $((468 + 36)) $((140 + 7 + 20))
for _ in $(seq 600); do
  [ -f "$books/good/OPS/Good.epub" ] && [ -f "$data/NoSpine.err" ] && break
  sleep 0.1
done
sleep 0.5
menu_exit
wait_exit
